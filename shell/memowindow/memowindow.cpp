// SPDX-License-Identifier: MIT
#include "shell/memowindow/memowindow.h"

#include "shell/memowindow/colorref.h"

#include "platform/cp949.h"
#include "platform/oledate.h"
#include "platform/prompter.h"
#include "platform/qt/modalcounter.h"
#include "platform/richtext/editorhelpers.h"
#include "platform/richtext/textdocument.h"
#include "shell/memowindow/passworddialog.h"
#include "shell/settings/datetimeformat.h"
#include "shell/settings/settings.h"
#include "support/cfxfont.h"
#include "support/cfxinput.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QWindow>

#include <ctime>

namespace dm::memowindow {
namespace {

QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string partyText(const std::string& cp949) { return cp949::toUtf8(cp949); }

Qt::Edges edgesOf(Zone z) {
    switch (z) {
    case Zone::Left: return Qt::LeftEdge;
    case Zone::Right: return Qt::RightEdge;
    case Zone::Top: return Qt::TopEdge;
    case Zone::Bottom: return Qt::BottomEdge;
    case Zone::TopLeft: return Qt::TopEdge | Qt::LeftEdge;
    case Zone::TopRight: return Qt::TopEdge | Qt::RightEdge;
    case Zone::BottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case Zone::BottomRight: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
    }
}

Qt::CursorShape cursorOf(Zone z) {
    switch (z) {
    case Zone::Left: case Zone::Right: return Qt::SizeHorCursor;
    case Zone::Top: case Zone::Bottom: return Qt::SizeVerCursor;
    case Zone::TopLeft: case Zone::BottomRight: return Qt::SizeFDiagCursor;
    case Zone::TopRight: case Zone::BottomLeft: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

std::tm localNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

constexpr int kMinWidth = 120, kMinHeight = kTitleHeight + kStatusHeight + 10;

} // namespace

MemoWindow::MemoWindow(memo::BodyKind kind, MemoHost& host)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), memo::OpenMemo(kind), m_host(host) {
    setAttribute(Qt::WA_QuitOnClose, false);
    setMouseTracking(true);
    setMinimumSize(kIconSize, kIconSize);
    m_edit = new QTextEdit(this);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setAcceptRichText(true);
    m_edit->setContextMenuPolicy(Qt::CustomContextMenu);
    m_edit->installEventFilter(this);
    m_edit->setVerticalScrollBarPolicy(host.memoSettings().showScrollBar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    connect(m_edit, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        std::unique_ptr<QMenu> menu(createBodyMenu());
        qt::ModalScope modal;
        menu->exec(m_edit->viewport()->mapToGlobal(pos));
    });
    if (kind == memo::BodyKind::Ink) {
        // The ink view is a control of its own; until it is here the ink block stays untouched.
        m_edit->setPlainText(QStringLiteral("(그림입니다)"));
        m_edit->setReadOnly(true);
    }
    m_edit->document()->setDefaultFont(CfxLogFontToQFont(host.memoSettings().font));
    applyTypingDefaults();
    m_edit->document()->setModified(false);
    connect(m_edit->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_loading && m_edit->document()->isModified()) memo().header.changed = 1;
    });
    m_askPassword = [this] { return askPassword(this); };
    resize(m_host.memoSettings().initMemoWidth, m_host.memoSettings().initMemoHeight);
    applyColour();
}

MemoWindow::~MemoWindow() = default;

// ---- Body --------------------------------------------------------------------------------

QString MemoWindow::text() const { return m_edit->toPlainText(); }

void MemoWindow::setText(const QString& text) {
    m_edit->setPlainText(text);
    m_edit->document()->setModified(true);
    memo().header.changed = 1;
}

void MemoWindow::insertDateOrTime(bool time) {
    if (m_edit->isReadOnly() || bodyKind() != memo::BodyKind::Text) return;
    const settings::Settings& s = m_host.memoSettings();
    const std::tm now = localNow();
    const std::string text = time ? settings::formatTime(s.timeFormat, now) : settings::formatDate(s.dateFormat, now);
    m_edit->textCursor().insertText(qs(text)); // one edit block: one undo step
}

void MemoWindow::convertHanEng() {
    if (m_edit->isReadOnly() || bodyKind() != memo::BodyKind::Text) return;
    QTextCursor cursor = m_edit->textCursor();
    if (!cursor.hasSelection()) cursor.select(QTextCursor::Document);
    std::string text = cursor.selectedText().toStdString();
    qt::ModalScope modal;
    if (CfxDoHanEngConv(text, this)) cursor.insertText(qs(text));
}

// ---- Appearance --------------------------------------------------------------------------

uint32_t MemoWindow::colour(int kind) const { return memoColour(memo().header.colour, kind, m_host.colourDepth()); }
QColor MemoWindow::fillColour() const { return fromColorRef(colour(kColourFill)); }

void MemoWindow::setColourCode(uint32_t code) {
    if (memo().header.colour == code && !memo().state.desktopColour) return;
    memo().header.colour = code;
    memo().state.desktopColour = 0;
    markDirty();
    applyColour();
}

void MemoWindow::setDesktopColour(uint32_t colorRef) {
    memo().header.colour = memo::kColourIsRgb | (colorRef & 0xFFFFFF);
    memo().state.desktopColour = 1;
    markDirty();
    applyColour();
}

void MemoWindow::applyColour() {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, fillColour());
    pal.setColor(QPalette::Base, fillColour());
    pal.setColor(QPalette::Text, fromColorRef(colour(kColourText)));
    setPalette(pal);
    m_edit->setPalette(pal);
    update();
}

bool MemoWindow::titleShown() const { return m_active || m_host.memoSettings().showTitle; }

QString MemoWindow::titleText() const {
    const bool self = !m_host.ownAddress().empty() && memo().sender.address == m_host.ownAddress();
    return qs(memowindow::titleText(memo().header, partyText(memo().sender.name), self));
}

QString MemoWindow::kindLabel() const {
    const bool self = !m_host.ownAddress().empty() && memo().sender.address == m_host.ownAddress();
    return qs(memowindow::kindLabel(memo().header.kindByte(), partyText(memo().sender.name), self));
}

namespace {
std::optional<QString> summaryWithoutBody(const memo::Memo& m) {
    if (m.header.flags & memo::kFlagSecure) return QStringLiteral("(보안 상태 메모)");
    if (m.bodyKind == memo::BodyKind::Ink) return QStringLiteral("(그림입니다)");
    return std::nullopt;
}
} // namespace

QString memoSummary(const memo::Memo& m) {
    if (std::optional<QString> s = summaryWithoutBody(m)) return *s;
    QTextDocument doc;
    if (!m.bodyDeferred) richtext::loadRtf(doc, m.body);
    return richtext::summaryLines(doc).join(QLatin1Char('\n'));
}

QString MemoWindow::summary() const {
    if (std::optional<QString> s = summaryWithoutBody(memo())) return *s;
    return richtext::summaryLines(*m_edit->document()).join(QLatin1Char('\n'));
}

FrameShape MemoWindow::frameShape() const {
    return {width(), height(), isIconified(), (memo().header.flags & memo::kFlagStatusLine) != 0};
}

// ---- States ------------------------------------------------------------------------------

Stacking MemoWindow::stacking() const { return stackingOf(memo().state.zOrder); }

void MemoWindow::setStacking(Stacking wanted) {
    const std::optional<int32_t> z = chooseStacking(memo().state.zOrder, wanted);
    if (!z) return;
    memo().state.zOrder = *z;
    markDirty();
    applyWindowFlags();
    if (wanted == Stacking::Bottom) lower();
    else raise();
    update(0, 0, width(), kTitleHeight);
}

void MemoWindow::applyWindowFlags() {
    Qt::WindowFlags f = Qt::Tool | Qt::FramelessWindowHint;
    if (stacking() == Stacking::Top) f |= Qt::WindowStaysOnTopHint;
    if (stacking() == Stacking::Bottom) f |= Qt::WindowStaysOnBottomHint;
    if (windowFlags() == f) return;
    const bool visible = isVisible();
    setWindowFlags(f); // hides the window
    if (visible) show();
}

QRect MemoWindow::screenArea() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

QRect MemoWindow::storedRect() const {
    const memo::MemoHeader& h = memo().header;
    return QRect(h.left, h.top, h.width, h.height);
}

void MemoWindow::setIconified(bool iconified) {
    if (isIconified() == iconified) return;
    memo::MemoHeader& h = memo().header;
    const QRect screenRect = screenArea();
    if (iconified) {
        rememberGeometry();
        const IconPlacement p = iconPlacement({x(), y(), width(), height()}, screenRect.right() + 1, screenRect.bottom() + 1);
        h.left = p.memo.left;
        h.top = p.memo.top;
        h.width = p.memo.width;
        h.height = p.memo.height;
        h.iconified = 1;
        m_edit->hide();
        setGeometry(p.icon.left, p.icon.top, kIconSize, kIconSize);
    } else {
        if (memo().bodyDeferred && !m_host.loadDeferredBody(*this)) return;
        h.iconified = 0;
        setGeometry(storedRect());
        if (!isSecure()) m_edit->show();
        layoutBody();
    }
    markDirty();
    update();
}

void MemoWindow::showMemo() {
    if (memo().state.hidden) {
        memo().state.hidden = 0;
        markDirty();
    }
    show();
    if (stacking() != Stacking::Bottom) raise();
}

void MemoWindow::hideMemo() {
    rememberGeometry(); // a hidden window no longer tells where it was
    if (!memo().state.hidden) {
        memo().state.hidden = 1;
        markDirty();
    }
    hide();
}

void MemoWindow::setTransparent(bool on) {
    const bool isOn = memo().header.flags & memo::kFlagTransparent;
    if (on == isOn) return;
    if (!m_host.layeredWindows()) {
        qt::ModalScope modal;
        showMessage("투명한 메모는 Windows 2000 이상에서 지원합니다.", PromptIcon::Warning);
        return;
    }
    memo().header.flags ^= memo::kFlagTransparent;
    markDirty();
    applyOpacity();
}

void MemoWindow::setAlpha(int alpha) {
    alpha = std::clamp(alpha, 10, 245);
    if (memo().state.alpha == alpha) return;
    memo().state.alpha = alpha;
    markDirty();
    applyOpacity();
}

void MemoWindow::applyOpacity() {
    const bool on = memo().header.flags & memo::kFlagTransparent;
    setWindowOpacity(on ? std::clamp(memo().state.alpha, 10, 255) / 255.0 : 1.0);
}

void MemoWindow::setLocked(bool locked) {
    if ((memo().state.locked != 0) == locked) return;
    memo().state.locked = locked ? 1 : 0;
    markDirty();
    update(0, 0, width(), kTitleHeight);
}

void MemoWindow::setReadOnly(bool readOnly) {
    const bool was = memo().header.flags & memo::kFlagReadOnly;
    if (was == readOnly) return;
    memo().header.flags ^= memo::kFlagReadOnly;
    if (bodyKind() == memo::BodyKind::Text) m_edit->setReadOnly(readOnly);
    markDirty();
    update(0, 0, width(), kTitleHeight);
}

void MemoWindow::setStatusLineShown(bool shown) {
    const bool was = memo().header.flags & memo::kFlagStatusLine;
    if (was == shown) return;
    memo().header.flags ^= memo::kFlagStatusLine;
    markDirty();
    layoutBody();
    update();
}

void MemoWindow::toggleSecure() {
    settings::Settings& s = m_host.memoSettings();
    qt::ModalScope modal;
    if (!isSecure()) {
        if (!mayEnterSecure(s.useKey, s.passKey)) return;
        memo().header.flags |= memo::kFlagSecure;
        m_edit->hide();
    } else {
        if (!m_secure.tryLeave(s.id, s.passKey, m_askPassword)) return;
        memo().header.flags &= ~memo::kFlagSecure;
        if (!isIconified()) m_edit->show();
    }
    markDirty();
    update();
}

void MemoWindow::arrivedSecureIfWanted() {
    if (!m_host.memoSettings().useKeyRec || isSecure()) return;
    memo().header.flags |= memo::kFlagSecure;
    m_edit->hide();
    markDirty();
    update();
}

void MemoWindow::idChanged() {
    if (!isSecure()) return;
    {
        qt::ModalScope modal;
        showMessage(kIdChangedText, PromptIcon::Warning);
    }
    memo().header.flags &= ~memo::kFlagSecure;
    if (!isIconified()) m_edit->show();
    markDirty();
    update();
}

void MemoWindow::toggleSyncChoice(uint32_t choice) {
    memo().header.flags = memowindow::toggleSyncChoice(memo().header.flags, choice);
    markDirty();
    update(0, 0, width(), kTitleHeight);
}

void MemoWindow::applyTypingDefaults() {
    // Text typed into an empty memo takes the memo font and text colour of the settings.
    if (bodyKind() != memo::BodyKind::Text) return;
    const settings::Settings& s = m_host.memoSettings();
    QTextCharFormat f;
    f.setFont(CfxLogFontToQFont(s.font));
    f.setForeground(fromColorRef(s.defTextColor));
    m_edit->setCurrentCharFormat(f);
}

void MemoWindow::markDirty() { OpenMemo::setModified(true); }

// ---- Saving and files --------------------------------------------------------------------

void MemoWindow::tick() {
    const bool stamped = memo().header.changed != 0;
    const bool due = m_autoSave.tick(memo().header, ole::now());
    if (stamped) {
        markDirty(); // the edit itself is the change; keep the dirty mark with the records
        update(0, height() - kStatusHeight, width(), kStatusHeight);
    }
    if (due && bodyKind() == memo::BodyKind::Text && isModified() && !m_sending) m_host.saveMemo(*this);
}

void MemoWindow::saveNow() { m_host.saveMemo(*this); }

bool MemoWindow::importFile(const std::filesystem::path& path) {
    std::string error;
    QTextDocument imported;
    if (!richtext::importBodyFile(imported, path, &error)) {
        qt::ModalScope modal;
        showError(error);
        return false;
    }
    QTextCursor cursor = m_edit->textCursor();
    cursor.select(QTextCursor::Document);
    cursor.insertFragment(QTextDocumentFragment(&imported));
    m_edit->document()->setModified(true);
    memo().header.changed = 1;
    return true;
}

bool MemoWindow::exportFile(const std::filesystem::path& path) {
    std::string error;
    if (richtext::exportBodyFile(*m_edit->document(), path, &error)) return true;
    qt::ModalScope modal;
    showError(error);
    return false;
}

void MemoWindow::importDialog() {
    QString file;
    {
        qt::ModalScope modal;
        file = QFileDialog::getOpenFileName(this, QString(), QString(),
                                            QStringLiteral("Rich Text (*.rtf);;Text (*.txt)"));
    }
    if (!file.isEmpty()) importFile(file.toStdString());
}

void MemoWindow::exportDialog() {
    QString file;
    {
        qt::ModalScope modal;
        file = QFileDialog::getSaveFileName(this, QString(), QString(),
                                            QStringLiteral("Rich Text (*.rtf);;Text (*.txt)"));
    }
    if (!file.isEmpty()) exportFile(file.toStdString());
}

// ---- OpenMemo ----------------------------------------------------------------------------

bool MemoWindow::isModified() const {
    return OpenMemo::isModified() || (bodyKind() == memo::BodyKind::Text && m_edit->document()->isModified());
}

void MemoWindow::setModified(bool modified) {
    OpenMemo::setModified(modified);
    if (bodyKind() == memo::BodyKind::Text) m_edit->document()->setModified(modified);
}

void MemoWindow::rememberGeometry() {
    memo::MemoHeader& h = memo().header;
    if (isIconified() || !isVisible()) return;
    h.left = x();
    h.top = y();
    h.width = width();
    h.height = height();
}

void MemoWindow::prepareWrite() {
    rememberGeometry();
    if (bodyKind() != memo::BodyKind::Text || memo().bodyDeferred) return;
    memo().body = richtext::saveRtf(*m_edit->document());
    if (isIconified()) return;
    const QTextCursor c = m_edit->textCursor();
    memo().state.selStart = c.selectionStart();
    memo().state.selEnd = c.selectionEnd();
}

void MemoWindow::memoRead() {
    m_loading = true;
    const memo::Memo& m = memo();
    if (bodyKind() == memo::BodyKind::Text && !m.bodyDeferred) {
        richtext::loadRtf(*m_edit->document(), m.body);
        if (richtext::isBodyEmpty(*m_edit->document())) applyTypingDefaults();
        QTextCursor c = m_edit->textCursor();
        richtext::restoreSelection(c, {m.state.selStart, m.state.selEnd});
        m_edit->setTextCursor(c);
    }
    m_loading = false;
    if (bodyKind() == memo::BodyKind::Text) m_edit->setReadOnly(m.header.flags & memo::kFlagReadOnly);
    applyWindowFlags();
    applyColour();
    applyOpacity();
    if (m.header.width > 0 && m.header.height > 0) {
        if (isIconified()) {
            const QRect s = screenArea();
            const IconPlacement p = iconPlacement({m.header.left, m.header.top, m.header.width, m.header.height},
                                                  s.right() + 1, s.bottom() + 1);
            setGeometry(p.icon.left, p.icon.top, kIconSize, kIconSize);
        } else {
            setGeometry(storedRect());
        }
    }
    m_edit->setVisible(!isIconified() && !isSecure());
    layoutBody();
    setModified(false);
    update();
}

void MemoWindow::placeAt(const Rect& r) {
    memo::MemoHeader& h = memo().header;
    h.left = r.left;
    h.top = r.top;
    h.width = r.width;
    h.height = r.height;
    if (!isIconified()) setGeometry(r.left, r.top, r.width, r.height);
}

// ---- Painting and layout -----------------------------------------------------------------

void MemoWindow::layoutBody() {
    const bool status = memo().header.flags & memo::kFlagStatusLine;
    const int bottom = status ? kStatusHeight : kBorder;
    m_edit->setGeometry(kBorder, kTitleHeight, std::max(0, width() - 2 * kBorder),
                        std::max(0, height() - kTitleHeight - bottom));
}

void MemoWindow::resizeEvent(QResizeEvent*) { layoutBody(); }

void MemoWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor fill = fillColour(), shade = fromColorRef(colour(kColourShade)),
                 light = fromColorRef(colour(kColourHighlight)), ink = fromColorRef(colour(kColourText));
    p.fillRect(rect(), fill);
    // A raised frame: light on the top and left, shade on the bottom and right.
    p.setPen(light);
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(shade);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    if (isIconified()) {
        p.fillRect(4, 4, width() - 8, 4, shade);
        return;
    }
    if (isSecure()) {
        p.setPen(ink);
        p.drawText(rect().adjusted(kBorder, kTitleHeight, -kBorder, -kStatusHeight), Qt::AlignCenter,
                   QStringLiteral("(보안 상태 메모)"));
    }
    if (titleShown()) {
        p.fillRect(1, 1, width() - 2, kTitleHeight - 1, m_active ? shade : fill.darker(108));
        const QColor titleInk = m_active ? light : ink;
        // The menu button.
        p.setPen(titleInk);
        p.drawRect(5, 6, 12, 9);
        p.drawLine(7, 9, 14, 9);
        p.drawLine(7, 12, 14, 12);
        const int r = width();
        auto iconRect = [&](int inset) { return QRect(r - inset + 2, 4, 13, 13); };
        // A state that is on shows a lit box; one that is off a faded outline.
        auto drawGlyph = [&](int inset, const QString& glyph, bool on, bool button = false) {
            const QRect box = iconRect(inset);
            QColor pen = titleInk;
            if (on) {
                p.fillRect(box, light);
                pen = ink;
            } else if (!button) {
                pen.setAlpha(120);
            }
            p.setPen(pen);
            p.drawRect(box.adjusted(0, 0, -1, -1));
            p.drawText(box, Qt::AlignCenter, glyph);
        };
        QFont small = font();
        small.setPixelSize(10);
        p.setFont(small);
        drawGlyph(kIconClose, QStringLiteral("x"), false, true);
        drawGlyph(kIconIconify, QStringLiteral("ㅁ"), false, true);
        const Stacking st = stacking();
        drawGlyph(kIconStacking, st == Stacking::Top ? QStringLiteral("▲") : st == Stacking::Bottom ? QStringLiteral("▼") : QStringLiteral("-"),
                  st != Stacking::Normal);
        drawGlyph(kIconLock, QStringLiteral("L"), memo().state.locked != 0);
        drawGlyph(kIconSecure, QStringLiteral("S"), isSecure());
        drawGlyph(kIconReadOnly, QStringLiteral("R"), memo().header.flags & memo::kFlagReadOnly);
        if (memo().header.flags & (memo::kFlagSyncBySettings | memo::kFlagSyncAlways))
            drawGlyph(kIconSync, (memo().header.flags & memo::kFlagSyncAlways) ? QStringLiteral("A") : QStringLiteral("a"), true);
        QFont titleFont = font();
        titleFont.setPixelSize(12);
        titleFont.setBold(m_active);
        p.setFont(titleFont);
        p.setPen(titleInk);
        const QRect textRect(22, 0, std::max(0, r - kIconSync - 26), kTitleHeight);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(titleText(), Qt::ElideRight, textRect.width()));
    }
    if (memo().header.flags & memo::kFlagStatusLine) {
        const int top = height() - kStatusHeight;
        p.setPen(shade);
        p.drawLine(kBorder, top, width() - kBorder, top);
        QFont small = font();
        small.setPixelSize(11);
        p.setFont(small);
        p.setPen(ink);
        const QString buttons[] = {QStringLiteral("B"), QStringLiteral("I"), QStringLiteral("U"), QStringLiteral("A")};
        const int starts[] = {4, 22, 40, 58};
        for (int i = 0; i < 4; ++i) {
            const QRect box(starts[i], top + 3, i == 0 ? 15 : 17, 15);
            p.drawRect(box.adjusted(0, 0, -1, -1));
            p.drawText(box, Qt::AlignCenter, buttons[i]);
        }
        p.drawText(QRect(80, top, std::max(0, width() - 80 - kCorner), kStatusHeight), Qt::AlignVCenter | Qt::AlignRight,
                   qs(statusText(memo().header.modified)));
        // The sizing grip.
        p.setPen(shade);
        for (int i = 4; i <= 12; i += 4) p.drawLine(width() - i, height() - 3, width() - 3, height() - i);
    }
}

void MemoWindow::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange) {
        m_active = isActiveWindow();
        update(0, 0, width(), kTitleHeight);
    }
    QWidget::changeEvent(e);
}

void MemoWindow::closeEvent(QCloseEvent* event) {
    // Closing from outside (the window system) hides the memo; the file stays.
    hideMemo();
    event->ignore();
}

// ---- Mouse -------------------------------------------------------------------------------

void MemoWindow::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    const QPoint pos = e->position().toPoint();
    Zone zone = hitTest(frameShape(), pos.x(), pos.y());
    // Buttons that are not drawn do nothing: the strip of a memo without its title is caption.
    if (!titleShown() && pos.y() < kTitleHeight && !isSizingZone(zone)) zone = Zone::Caption;
    if (zone == Zone::Caption || isSizingZone(zone)) beginDrag(zone, e->globalPosition().toPoint());
    else clickZone(zone, e->globalPosition().toPoint());
}

void MemoWindow::beginDrag(Zone zone, QPoint globalPos) {
    // The window system moves and sizes the window where it can (X11, also under XWayland).
    if (QWindow* w = windowHandle()) {
        const bool started = zone == Zone::Caption ? w->startSystemMove() : w->startSystemResize(edgesOf(zone));
        if (started) {
            markDirty();
            return;
        }
    }
    m_dragZone = zone;
    m_dragStart = globalPos;
    m_dragGeometry = geometry();
}

void MemoWindow::mouseMoveEvent(QMouseEvent* e) {
    const QPoint global = e->globalPosition().toPoint();
    if (!(e->buttons() & Qt::LeftButton) || m_dragZone == Zone::Body) {
        const QPoint pos = e->position().toPoint();
        setCursor(cursorOf(hitTest(frameShape(), pos.x(), pos.y())));
        return;
    }
    const QPoint d = global - m_dragStart;
    QRect g = m_dragGeometry;
    if (m_dragZone == Zone::Caption) {
        g.moveTopLeft(g.topLeft() + d);
    } else {
        const Qt::Edges edges = edgesOf(m_dragZone);
        if (edges & Qt::LeftEdge) g.setLeft(std::min(g.left() + d.x(), g.right() - kMinWidth));
        if (edges & Qt::RightEdge) g.setRight(std::max(g.right() + d.x(), g.left() + kMinWidth));
        if (edges & Qt::TopEdge) g.setTop(std::min(g.top() + d.y(), g.bottom() - kMinHeight));
        if (edges & Qt::BottomEdge) g.setBottom(std::max(g.bottom() + d.y(), g.top() + kMinHeight));
    }
    setGeometry(g);
    markDirty();
}

void MemoWindow::mouseReleaseEvent(QMouseEvent* e) {
    m_dragZone = Zone::Body;
    QWidget::mouseReleaseEvent(e);
}

void MemoWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    if (isIconified()) setIconified(false);
    else QWidget::mouseDoubleClickEvent(e);
}

void MemoWindow::clickZone(Zone zone, QPoint globalPos) {
    switch (zone) {
    case Zone::Menu: {
        std::unique_ptr<QMenu> menu(createContextMenu());
        qt::ModalScope modal;
        menu->exec(globalPos);
        break;
    }
    case Zone::Close:
        if (!memo().state.locked) m_host.memoCommand(*this, MemoCommand::Discard);
        break;
    case Zone::Iconify: setIconified(true); break;
    case Zone::Stacking: {
        const Stacking next[] = {Stacking::Top, Stacking::Bottom, Stacking::Normal};
        setStacking(next[int(stacking())]);
        break;
    }
    case Zone::Lock: setLocked(!memo().state.locked); break;
    case Zone::Secure: toggleSecure(); break;
    case Zone::ReadOnly: setReadOnly(!(memo().header.flags & memo::kFlagReadOnly)); break;
    case Zone::StatusButton1: case Zone::StatusButton2: case Zone::StatusButton3: {
        if (m_edit->isReadOnly() || isSecure()) break;
        QTextCharFormat f;
        const QTextCharFormat cur = m_edit->currentCharFormat();
        if (zone == Zone::StatusButton1) f.setFontWeight(cur.fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
        if (zone == Zone::StatusButton2) f.setFontItalic(!cur.fontItalic());
        if (zone == Zone::StatusButton3) f.setFontUnderline(!cur.fontUnderline());
        m_edit->mergeCurrentCharFormat(f);
        break;
    }
    case Zone::StatusButton4: {
        if (m_edit->isReadOnly() || isSecure()) break;
        QColor c;
        {
            qt::ModalScope modal;
            c = QColorDialog::getColor(m_edit->textColor(), this);
        }
        if (c.isValid()) m_edit->setTextColor(c);
        break;
    }
    default: break;
    }
}

void MemoWindow::contextMenuEvent(QContextMenuEvent* e) {
    if (e->pos().y() >= kTitleHeight && !isIconified()) return;
    std::unique_ptr<QMenu> menu(createContextMenu());
    qt::ModalScope modal;
    menu->exec(e->globalPos());
}

bool MemoWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool ctrl = k->modifiers() == Qt::ControlModifier;
        if (ctrl && k->key() == Qt::Key_D) return insertDateOrTime(false), true;
        if (ctrl && k->key() == Qt::Key_T) return insertDateOrTime(true), true;
        if (ctrl && k->key() == Qt::Key_S) return m_host.memoCommand(*this, MemoCommand::Send), true;
        if (ctrl && k->key() == Qt::Key_Y) return m_host.memoCommand(*this, MemoCommand::Reply), true;
        if (ctrl && k->key() == Qt::Key_F) return m_host.memoCommand(*this, MemoCommand::Forward), true;
        if (k->modifiers() == Qt::NoModifier && k->key() == Qt::Key_F4) return convertHanEng(), true;
        if (k->modifiers() == Qt::AltModifier && k->key() == Qt::Key_F4) {
            if (!memo().state.locked) m_host.memoCommand(*this, MemoCommand::Discard);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace dm::memowindow
