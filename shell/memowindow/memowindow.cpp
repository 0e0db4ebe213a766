// SPDX-License-Identifier: MIT
#include "shell/memowindow/memowindow.h"

#include "shell/memowindow/colorref.h"

#include "platform/cp949.h"
#include "platform/oledate.h"
#include "platform/prompter.h"
#include "platform/qt/modalcounter.h"
#include "platform/richtext/editorhelpers.h"
#include "platform/richtext/textdocument.h"
#include "shell/memowindow/memoalarm.h"
#include "shell/memowindow/passworddialog.h"
#include "shell/memowindow/readabletext.h"
#include "shell/inkview/inkfiles.h"
#include "shell/inkview/inkview.h"
#include "shell/settings/datetimeformat.h"
#include "shell/settings/views.h"
#include "support/cfxfont.h"
#include "support/cfxinput.h"

#include <QFileDialog>
#include <QScopedValueRollback>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <cmath>
#include <ctime>

namespace dm::memowindow {
namespace {

QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }
// Sender names are kept as CP949 bytes in the records; the title and kind texts are built from
// their UTF-8 form.
std::string partyText(const std::string& cp949) { return cp949::toUtf8(cp949); }

// The current local calendar time for date and time insertion, filled by localtime_r rather than
// the shared buffer of localtime.
std::tm localNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}


} // namespace

// The editor always exists; for an ink memo the ink view takes its place as m_body, the widget
// that iconify, secure state and read-back show or hide. The document's modified flag is cleared
// before contentsChanged is connected, so setting the font and typing defaults never counts as an
// edit.
MemoWindow::MemoWindow(memo::BodyKind kind, MemoHost& host)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), memo::OpenMemo(kind), m_host(host) {
    // Closing the last memo must not end the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Move events then reach the frame with no button held, so its zones can react to hovering.
    setMouseTracking(true);
    // The minimum must allow the 22x22 square that setIconified and memoRead give an iconified
    // memo.
    setMinimumSize(kIconSize, kIconSize);
    m_edit = new QTextEdit(this);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setAcceptRichText(true);
    m_edit->setContextMenuPolicy(Qt::CustomContextMenu);
    m_edit->installEventFilter(this);
    installEventFilter(this); // the frame's tooltips
    m_edit->setVerticalScrollBarPolicy(host.windowSettings().showScrollBar() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The menu is deleted when exec returns, and the modal scope spans the whole time the menu is
    // open.
    connect(m_edit, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        std::unique_ptr<QMenu> menu(createBodyMenu());
        qt::ModalScope modal;
        menu->exec(m_edit->viewport()->mapToGlobal(pos));
    });
    // Text memos show the editor itself; the ink branch below replaces this.
    m_body = m_edit;
    if (kind == memo::BodyKind::Ink) {
        // An ink memo shows its picture in the ink view; the editor stays hidden and empty.
        m_edit->setReadOnly(true);
        m_edit->setFocusPolicy(Qt::NoFocus);
        m_edit->hide();
        m_body = m_ink = new inkview::InkView(this);
        m_ink->installEventFilter(this); // the memo's keys (sending, discarding) work over the picture too
        connect(m_ink, &inkview::InkView::pictureChanged, this, [this] {
            m_bodyEdited = true;
            memo().header.changed = 1;
            noteChange();
        });
    }
    // bodyWriteOptions reads this default font back, so text with no face of its own is saved in
    // the settings' memo font.
    m_edit->document()->setDefaultFont(CfxLogFontToQFont(host.windowSettings().font()));
    m_readable = new ReadableText(m_edit->document());
    applyTypingDefaults();
    m_edit->document()->setModified(false);
    connect(m_edit->document(), &QTextDocument::contentsChanged, this, &MemoWindow::bodyChanged);
    connect(m_edit, &QTextEdit::currentCharFormatChanged, this, &MemoWindow::caretFormatChanged);
    connect(m_edit, &QTextEdit::cursorPositionChanged, this, &MemoWindow::caretFormatChanged);
    // Single-shot: each noteChange restarts it, so the save comes kSaveDelayMs after the last
    // change, not after the first.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &MemoWindow::saveAfterPause);
    // Kept as a member so each SecureGate round asks with a dialog parented to this memo.
    m_askPassword = [this] { return askPassword(this); };
    m_alarm = new MemoAlarm(*this);
    // The settings' new-memo size applies until memoRead finds a stored size above zero.
    resize(m_host.windowSettings().newMemoWidth(), m_host.windowSettings().newMemoHeight());
    applyColour();
}

MemoWindow::~MemoWindow() = default;

// ---- Body --------------------------------------------------------------------------------

bool MemoWindow::loadBodyIfPending() {
    // A deferred body must first come from the host; when the host fails, false is returned and
    // the editor stays unfilled, so callers that change the body stop.
    if (memo().bodyDeferred && !m_host.loadDeferredBody(*this)) return false;
    if (m_bodyPending) fillEditor();
    return true;
}

// Callers get the editor only after its body is in it, so they never work on an empty editor that
// a later fill would overwrite.
QTextEdit* MemoWindow::editor() {
    loadBodyIfPending();
    return m_edit;
}

void MemoWindow::fillEditor() {
    // Cleared first so that nothing called during the fill starts a second fill.
    m_bodyPending = false;
    if (bodyKind() != memo::BodyKind::Text) return;
    // Reading the file is no edit: Ctrl+Z must not take the body away (and the load keeps no
    // undo record of a whole body in memory). A change made before (recipients chosen for a
    // memo never shown, say) keeps the memo dirty.
    QTextDocument& document = *m_edit->document();
    // The caller's modified mark is restored at the end, since loading sets the document modified.
    const bool modified = document.isModified();
    // bodyChanged skips signals while m_loading is set, so the load sets neither m_bodyEdited nor
    // the header's changed mark.
    m_loading = true;
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    richtext::loadMemoBody(document, memo().body);
    document.setUndoRedoEnabled(undo);
    // A load that leaves the body empty would leave the caret format of the loaded text; typing
    // then starts in the settings' font and colour.
    if (richtext::isBodyEmpty(document)) applyTypingDefaults();
    QTextCursor c = m_edit->textCursor();
    // The caret and selection stored with the memo come back, so the memo reopens where it was
    // left.
    richtext::restoreSelection(c, {memo().state.selStart, memo().state.selEnd});
    m_edit->setTextCursor(c);
    document.setModified(modified);
    m_loading = false;
}

QString MemoWindow::text() {
    loadBodyIfPending();
    return m_edit->toPlainText();
}

// The modified mark is set after the replacement and bodyChanged is called again, so the change is
// stamped even when the signal from setPlainText arrived while the document read as unmodified.
void MemoWindow::setText(const QString& text) {
    loadBodyIfPending();
    m_edit->setPlainText(text);
    m_edit->document()->setModified(true);
    bodyChanged();
}

void MemoWindow::insertDateOrTime(bool time) {
    // Only a loaded, writable text body takes the insertion; ink memos and read-only memos ignore
    // it.
    if (!loadBodyIfPending() || m_edit->isReadOnly() || bodyKind() != memo::BodyKind::Text) return;
    const settings::MemoWindowView& s = m_host.windowSettings();
    const std::tm now = localNow();
    const std::string text = time ? settings::formatTime(s.timeFormat(), now) : settings::formatDate(s.dateFormat(), now);
    m_edit->textCursor().insertText(qs(text)); // one edit block: one undo step
}

// With no selection the whole body is converted; the converted text replaces the range only when
// CfxDoHanEngConv returns true.
void MemoWindow::convertHanEng() {
    if (!loadBodyIfPending() || m_edit->isReadOnly() || bodyKind() != memo::BodyKind::Text) return;
    QTextCursor cursor = m_edit->textCursor();
    if (!cursor.hasSelection()) cursor.select(QTextCursor::Document);
    std::string text = cursor.selectedText().toStdString();
    qt::ModalScope modal;
    if (CfxDoHanEngConv(text, this)) cursor.insertText(qs(text));
}

void MemoWindow::insertPicture(const QImage& picture) {
    // A null image is ignored before the body is loaded, so nothing is loaded for nothing.
    if (picture.isNull() || !loadBodyIfPending() || m_edit->isReadOnly() || bodyKind() != memo::BodyKind::Text) return;
    m_edit->textCursor().insertImage(picture);
}

// ---- Appearance --------------------------------------------------------------------------

uint32_t MemoWindow::colour(int kind) const { return memoColour(memo().header.colour, kind, m_host.colourDepth()); }
// Kind 2 of memoColour, so the fill follows the display depth passed by the host.
QColor MemoWindow::fillColour() const { return fromColorRef(colour(kColourFill)); }

// Choosing the same code again still counts when the colour came from the desktop, since that
// state is dropped.
void MemoWindow::setColourCode(uint32_t code) {
    if (memo().header.colour == code && !memo().state.desktopColour) return;
    memo().header.colour = code;
    memo().state.desktopColour = 0;
    markDirty();
    applyColour();
}

void MemoWindow::setDesktopColour(uint32_t colorRef) {
    // The colour is stored as an RGB code: the flag plus the low 24 bits, so a value 0x12345678
    // keeps 0x345678.
    memo().header.colour = memo::kColourIsRgb | (colorRef & 0xFFFFFF);
    memo().state.desktopColour = 1;
    markDirty();
    applyColour();
}

void MemoWindow::applyColour() {
    QPalette pal = palette();
    // Window and Base both take the fill, so frame and editor show one surface; the editor gets
    // the same palette below.
    pal.setColor(QPalette::Window, fillColour());
    pal.setColor(QPalette::Base, fillColour());
    pal.setColor(QPalette::Text, fromColorRef(colour(kColourText)));
    setPalette(pal);
    m_edit->setPalette(pal);
    {
        // Drawing the text anew tells the document's listeners of a change that is no edit.
        const QScopedValueRollback notAnEdit(m_loading, true);
        m_readable->setColours(fillColour(), pal.color(QPalette::Text));
    }
    if (m_ink) {
        m_ink->setBackground(fillColour());
        // Black strokes are drawn in whatever reads on the fill: on a dark fill readableTextColour
        // gives white, on a light one black.
        m_ink->setBlackShownAs(fromColorRef(readableTextColour(0x000000, colour(kColourFill))));
    }
    update();
}

// An active memo always shows its title strip and border; an inactive one follows the settings.
bool MemoWindow::titleShown() const { return m_active || m_host.windowSettings().showTitle(); }
bool MemoWindow::borderShown() const { return m_active || !m_host.windowSettings().hideBorder(); }

QString MemoWindow::titleText() const {
    // The sender counts as this desktop only when the host knows its own address and the sender's
    // address equals it.
    const bool self = !m_host.ownAddress().empty() && memo().sender.address == m_host.ownAddress();
    return qs(memowindow::titleText(memo().header, partyText(memo().sender.name), self));
}

QString MemoWindow::kindLabel() const {
    const bool self = !m_host.ownAddress().empty() && memo().sender.address == m_host.ownAddress();
    return qs(memowindow::kindLabel(memo().header.kindByte(), partyText(memo().sender.name), self));
}

namespace {
// Secure state is checked first, so a secure ink memo reads as secure and nothing of its content
// shows.
std::optional<QString> summaryWithoutBody(const memo::Memo& m) {
    if (m.header.flags & memo::kFlagSecure) return QStringLiteral("(보안 상태 메모)");
    if (m.bodyKind == memo::BodyKind::Ink) return QStringLiteral("(그림입니다)");
    return std::nullopt;
}
} // namespace

// The body is loaded into a throwaway document; a deferred body is not loaded, so its summary
// comes from an empty document.
QString memoSummary(const memo::Memo& m) {
    if (std::optional<QString> s = summaryWithoutBody(m)) return *s;
    QTextDocument doc;
    if (!m.bodyDeferred) richtext::loadMemoBody(doc, m.body);
    return richtext::summaryLines(doc).join(QLatin1Char('\n'));
}

QString MemoWindow::summary() const {
    // A body not yet in the editor is summed up from its bytes: the memo manager lists hidden
    // memos without filling their editors.
    if (m_bodyPending) return memoSummary(memo());
    if (std::optional<QString> s = summaryWithoutBody(memo())) return *s;
    return richtext::summaryLines(*m_edit->document()).join(QLatin1Char('\n'));
}

FrameShape MemoWindow::frameShape() const {
    // The status-line flag decides whether hitTest gives the bottom strip to the status buttons.
    return {width(), height(), isIconified(), (memo().header.flags & memo::kFlagStatusLine) != 0};
}

// ---- States ------------------------------------------------------------------------------

Stacking MemoWindow::stacking() const { return stackingOf(memo().state.zOrder); }

// chooseStacking gives nullopt when the wanted stacking is already set, and then nothing changes.
// Flags are applied before lower or raise, since applyWindowFlags may re-create the window; only
// the title strip is repainted, where the stacking icon sits.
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

// A temporary on-top that does not touch the stored stacking; when it ends, a bottom memo goes
// back under the others.
void MemoWindow::keepOnTop(bool on) {
    m_keepOnTop = on;
    applyWindowFlags();
    if (on) {
        raise();
        activateWindow();
    } else if (stacking() == Stacking::Bottom) {
        lower();
    }
}

void MemoWindow::applyWindowFlags() {
    Qt::WindowFlags f = Qt::Tool | Qt::FramelessWindowHint;
    // Top wins over Bottom: keepOnTop lifts even a bottom memo while it lasts.
    if (stacking() == Stacking::Top || m_keepOnTop) f |= Qt::WindowStaysOnTopHint;
    else if (stacking() == Stacking::Bottom) f |= Qt::WindowStaysOnBottomHint;
    // setWindowFlags re-creates the window, so identical flags return early to avoid a hide and
    // show.
    if (windowFlags() == f) return;
    const bool visible = isVisible();
    // New flags re-create the window, which loses activation. An active memo stays active (and
    // keeps its title strip), so the next click on a strip button presses it instead of
    // dragging the memo.
    const bool wasActive = visible && m_active;
    setWindowFlags(f); // hides the window
    if (visible) show();
    if (wasActive) {
        m_active = true;
        activateWindow();
        update();
    }
}

QRect MemoWindow::screenArea() const {
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // With no screen known the rules work on a 1024x768 area.
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

QRect MemoWindow::storedRect() const {
    const memo::MemoHeader& h = memo().header;
    return QRect(h.left, h.top, h.width, h.height);
}

void MemoWindow::setIconified(bool iconified) {
    // Repeated calls with the current state do nothing and mark nothing dirty.
    if (isIconified() == iconified) return;
    memo::MemoHeader& h = memo().header;
    const QRect screenRect = screenArea();
    if (iconified) {
        // Stores the open memo's rectangle first, so iconPlacement and a later restore start from
        // where the memo is now.
        rememberGeometry();
        // QRect::right and bottom are inclusive, so +1 gives the screen's edge: a 1920x1080 screen
        // at 0,0 has right() 1919 and passes 1920.
        const IconPlacement p = iconPlacement({x(), y(), width(), height()}, screenRect.right() + 1, screenRect.bottom() + 1);
        h.left = p.memo.left;
        h.top = p.memo.top;
        h.width = p.memo.width;
        h.height = p.memo.height;
        h.iconified = 1;
        m_body->hide();
        setGeometry(p.icon.left, p.icon.top, kIconSize, kIconSize);
    } else {
        // Without the deferred body the memo stays iconified, so it never opens on an empty
        // editor.
        if (memo().bodyDeferred && !m_host.loadDeferredBody(*this)) return;
        h.iconified = 0;
        setGeometry(storedRect());
        // A secure memo opens with its body still hidden.
        if (!isSecure()) m_body->show();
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
    // A bottom memo is shown but not raised, so it stays below the others.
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

// The flag is toggled only after on differs from its state, so the XOR always sets it to `on`;
// without a compositor it stays unchanged after the warning.
void MemoWindow::setTransparent(bool on) {
    const bool isOn = memo().header.flags & memo::kFlagTransparent;
    if (on == isOn) return;
    if (!m_host.layeredWindows()) {
        qt::ModalScope modal;
        showMessage(kNoCompositorText, PromptIcon::Warning);
        return;
    }
    memo().header.flags ^= memo::kFlagTransparent;
    markDirty();
    applyOpacity();
}

void MemoWindow::setAlpha(int alpha) {
    // Stored alpha stays within 10..245: 300 becomes 245 and 0 becomes 10.
    alpha = std::clamp(alpha, 10, 245);
    if (memo().state.alpha == alpha) return;
    memo().state.alpha = alpha;
    markDirty();
    applyOpacity();
}

void MemoWindow::applyOpacity() {
    const bool on = memo().header.flags & memo::kFlagTransparent;
    // Alpha maps to opacity over 255: 128 gives about 0.50; with the flag off the window is opaque
    // whatever alpha is stored.
    setWindowOpacity(on ? std::clamp(memo().state.alpha, 10, 255) / 255.0 : 1.0);
}

void MemoWindow::setLocked(bool locked) {
    if ((memo().state.locked != 0) == locked) return;
    memo().state.locked = locked ? 1 : 0;
    markDirty();
    // Only the title strip is repainted, where the lock icon sits.
    update(0, 0, width(), kTitleHeight);
}

void MemoWindow::setReadOnly(bool readOnly) {
    const bool was = memo().header.flags & memo::kFlagReadOnly;
    if (was == readOnly) return;
    memo().header.flags ^= memo::kFlagReadOnly;
    // An ink memo's hidden editor stays read-only whatever the flag says.
    if (bodyKind() == memo::BodyKind::Text) m_edit->setReadOnly(readOnly);
    if (m_ink) m_ink->setReadOnly(readOnly);
    markDirty();
    update(0, 0, width(), kTitleHeight);
    emit caretFormatChanged(); // the text can no longer (or now again) be formatted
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
    settings::MemoWindowView& s = m_host.windowSettings();
    qt::ModalScope modal;
    // The useKey answer is saved before the refusal is checked, so a Yes turns the feature on even
    // when the memo then stays open.
    if (!isSecure()) {
        bool useKey = s.useKey();
        const bool may = mayEnterSecure(useKey, s.passKey());
        if (useKey) s.turnOnUseKey();
        if (!may) return;
        memo().header.flags |= memo::kFlagSecure;
        m_body->hide();
    } else {
        // m_secure keeps its try count between calls, so failed rounds add up over repeated
        // attempts to leave.
        if (!m_secure.tryLeave(s.id(), s.passKey(), m_askPassword)) return;
        memo().header.flags &= ~memo::kFlagSecure;
        // An iconified memo leaves secure state without showing its body; restoring shows it
        // later.
        if (!isIconified()) m_body->show();
    }
    markDirty();
    update();
    emit caretFormatChanged();
}

// An arriving memo turns secure only when both the password feature and its setting for received
// memos are on; an already secure memo is left alone.
void MemoWindow::arrivedSecureIfWanted() {
    const settings::MemoWindowView& s = m_host.windowSettings();
    if (!s.useKey() || !s.useKeyRec() || isSecure()) return;
    memo().header.flags |= memo::kFlagSecure;
    m_body->hide();
    markDirty();
    update();
}

// The password is derived from the user ID, so after an ID change the secure state is dropped
// after the message; memos that are not secure are untouched.
void MemoWindow::idChanged() {
    if (!isSecure()) return;
    {
        qt::ModalScope modal;
        showMessage(kIdChangedText, PromptIcon::Warning);
    }
    memo().header.flags &= ~memo::kFlagSecure;
    if (!isIconified()) m_body->show();
    markDirty();
    update();
    emit caretFormatChanged();
}

void MemoWindow::toggleSyncChoice(uint32_t choice) {
    // The rule in memorules keeps the two synchronisation choices exclusive; only the title strip,
    // where the mark is drawn, is repainted.
    memo().header.flags = memowindow::toggleSyncChoice(memo().header.flags, choice);
    markDirty();
    update(0, 0, width(), kTitleHeight);
}

void MemoWindow::applyTypingDefaults() {
    // Text typed into an empty memo takes the memo font and text colour of the settings.
    if (bodyKind() != memo::BodyKind::Text) return;
    const settings::MemoWindowView& s = m_host.windowSettings();
    QTextCharFormat f;
    f.setFont(CfxLogFontToQFont(s.font()));
    f.setForeground(fromColorRef(s.textColour()));
    m_edit->setCurrentCharFormat(f);
}

// Marks the records changed and stamps the change time, which also starts the save countdown.
void MemoWindow::markDirty() {
    OpenMemo::setModified(true);
    noteChange();
}

void MemoWindow::bodyChanged() {
    // Loading, notes and colour redraws set m_loading, so they are never taken for edits.
    if (m_loading) return;
    m_bodyEdited = true;
    m_editedSinceRead = true;
    // The edit flags are set for any signal, but the header's changed mark and the save countdown
    // follow only a modified document.
    if (!m_edit->document()->isModified()) return;
    memo().header.changed = 1;
    noteChange();
}

void MemoWindow::noteChange() {
    m_changedAt = ole::now();
    // The stamp goes into the header at once, so the status line shows the time before any save.
    memo().header.modified = m_changedAt; // the status line tells when, before the save
    // Only the status strip at the bottom is repainted, and only when it is shown.
    if (memo().header.flags & memo::kFlagStatusLine) update(0, height() - kStatusHeight, width(), kStatusHeight);
    m_saveTimer.start();
}

void MemoWindow::saveAfterPause() {
    // A save put off while sending or incomplete is retried when setSending(false) restarts the
    // timer, or by tick.
    if (m_sending || m_incomplete || !(isModified() || memo().header.changed)) return;
    m_host.saveMemo(*this);
}

void MemoWindow::noteGeometryChange() {
    // Only a move made by the user counts, and only for a visible open memo whose rectangle
    // differs from the stored one; iconify and programmatic placement mark nothing.
    if (m_userMoved && !isIconified() && isVisible() && geometry() != storedRect()) markDirty();
}

richtext::RtfWriteOptions MemoWindow::bodyWriteOptions() const {
    // Text without a face or size of its own shows in the document's font (the memo font of the
    // settings) and is written so, to come back the same after a restart.
    const QFont font = m_edit->document()->defaultFont();
    richtext::RtfWriteOptions options;
    if (!font.family().isEmpty()) options.defaultFont = font.family().toStdString();
    // RTF sizes are in half points: 10.5 pt gives 21, 11 pt gives 22.
    if (font.pointSizeF() > 0) options.defaultHalfPoints = int(std::lround(font.pointSizeF() * 2));
    return options;
}

// ---- Saving and files --------------------------------------------------------------------

void MemoWindow::tick() {
    // Read before AutoSave::tick, which clears the changed mark when it stamps.
    const bool stamped = memo().header.changed != 0;
    // changeTime gives the last stamped change, or now when nothing is pending.
    const bool due = m_autoSave.tick(memo().header, changeTime());
    if (stamped) {
        OpenMemo::setModified(true); // the edit itself is the change; keep the dirty mark with the records
        update(0, height() - kStatusHeight, width(), kStatusHeight);
    }
    // Only text memos save from the tick; a save is skipped while sending or incomplete and waits
    // for the timer.
    if (due && bodyKind() == memo::BodyKind::Text && isModified() && !m_sending && !m_incomplete) m_host.saveMemo(*this);
}

void MemoWindow::saveNow() {
    if (!m_incomplete) m_host.saveMemo(*this);
}

void MemoWindow::showNote(const QString& text) {
    // Cleared so a later fillEditor does not replace the note with the stored body.
    m_bodyPending = false; // the note stands in for the body
    m_loading = true;
    m_edit->setPlainText(text);
    // The note counts neither as an edit nor as a change to save.
    m_edit->document()->setModified(false);
    m_loading = false;
}

void MemoWindow::setSending(bool sending) {
    if (m_sending == sending) return;
    m_sending = sending;
    // A change made while sending gets its delayed save once sending ends.
    if (!sending && isModified()) m_saveTimer.start();
    emit sendingChanged(sending);
}

bool MemoWindow::importFile(const std::filesystem::path& path) {
    // The body is loaded first, so the import replaces it and a later fill cannot overwrite the
    // import.
    if (!loadBodyIfPending()) return false; // the import replaces the body as one edit
    std::string error;
    QTextDocument imported;
    // The file goes into a separate document first, so a failed import leaves the body untouched.
    if (!richtext::importBodyFile(imported, path, &error)) {
        qt::ModalScope modal;
        showError(error);
        return false;
    }
    QTextCursor cursor = m_edit->textCursor();
    cursor.select(QTextCursor::Document);
    // Replacing the whole selection with one fragment makes the import a single undo step.
    cursor.insertFragment(QTextDocumentFragment(&imported));
    m_edit->document()->setModified(true);
    bodyChanged();
    return true;
}

bool MemoWindow::exportFile(const std::filesystem::path& path) {
    // A body that cannot be loaded is not exported, so an empty file is never written in its
    // place.
    if (!loadBodyIfPending()) return false;
    std::string error;
    if (richtext::exportBodyFile(*m_edit->document(), path, &error, bodyWriteOptions())) return true;
    qt::ModalScope modal;
    showError(error);
    return false;
}

void MemoWindow::importDialog() {
    // Ink memos use the ink view's own file dialogs.
    if (m_ink) return void(inkview::importInkDialog(*m_ink, this));
    QString file;
    {
        qt::ModalScope modal;
        file = QFileDialog::getOpenFileName(this, QString(), QString(),
                                            QStringLiteral("Rich Text (*.rtf);;Text (*.txt)"));
    }
    if (!file.isEmpty()) importFile(file.toStdString());
}

void MemoWindow::exportDialog() {
    if (m_ink) return void(inkview::exportInkDialog(*m_ink, this));
    const QString rtfFilter = QStringLiteral("Rich Text (*.rtf)");
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({rtfFilter, QStringLiteral("Text (*.txt)")});
    // The chosen type's extension joins a bare name before the dialog asks about overwriting.
    dialog.setDefaultSuffix(QStringLiteral("rtf"));
    // The default suffix follows the chosen filter, so a bare name gets .rtf or .txt before the
    // overwrite question.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, rtfFilter](const QString& filter) {
        dialog.setDefaultSuffix(filter == rtfFilter ? QStringLiteral("rtf") : QStringLiteral("txt"));
    });
    int result = QDialog::Rejected;
    {
        qt::ModalScope modal;
        result = dialog.exec();
    }
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // The format follows the chosen filter, and withBodyExtension fits the name to it.
    const auto chosen =
        dialog.selectedNameFilter() == rtfFilter ? richtext::BodyFormat::Rtf : richtext::BodyFormat::PlainText;
    exportFile(richtext::withBodyExtension(dialog.selectedFiles().first().toStdString(), chosen));
}

// ---- OpenMemo ----------------------------------------------------------------------------

bool MemoWindow::isModified() const {
    // Three sources of change: the records, the text document (text memos only) and the ink
    // picture.
    return OpenMemo::isModified() || (bodyKind() == memo::BodyKind::Text && m_edit->document()->isModified()) ||
           (m_ink && m_ink->isModified());
}

void MemoWindow::setModified(bool modified) {
    OpenMemo::setModified(modified);
    if (bodyKind() == memo::BodyKind::Text) m_edit->document()->setModified(modified);
    if (m_ink) m_ink->setModified(modified);
    // With the change time cleared, changeTime falls back to now.
    if (!modified) m_changedAt = 0;
}

double MemoWindow::changeTime() const { return m_changedAt > 0 ? m_changedAt : ole::now(); }

void MemoWindow::rememberGeometry() {
    memo::MemoHeader& h = memo().header;
    // An iconified or hidden window does not show the memo's rectangle, so the stored one is kept.
    if (isIconified() || !isVisible()) return;
    h.left = x();
    h.top = y();
    h.width = width();
    h.height = height();
}

void MemoWindow::prepareWrite() {
    rememberGeometry();
    // The ink picture replaces the stored bytes only after an edit, so a damaged block read in is
    // kept unchanged.
    if (m_ink && !memo().bodyDeferred && m_bodyEdited) memo().body = m_ink->block();
    if (bodyKind() != memo::BodyKind::Text || memo().bodyDeferred) return;
    // A body never shown goes back as it was read, with the caret fields read with it.
    if (m_bodyPending && !memo().body.empty()) return;
    if (m_bodyPending) fillEditor(); // an empty body is written as the empty editor writes it
    // A body nobody edited is written back as it was read, so that what the editor cannot hold
    // (text from other writers, RTF it only partly understands) survives moves and state changes.
    if (m_bodyEdited || memo().body.empty())
        memo().body = richtext::saveRtf(*m_edit->document(), bodyWriteOptions());
    // An iconified memo keeps the caret and first line stored before, since its hidden editor no
    // longer tells them.
    if (isIconified()) return;
    const QTextCursor c = m_edit->textCursor();
    memo().state.selStart = c.selectionStart();
    memo().state.selEnd = c.selectionEnd();
    memo().state.firstLine = firstLine();
}

int MemoWindow::firstLine() const {
    // A line still waiting to be scrolled to wins, since the scroll bar has not moved to it yet.
    if (m_firstLineToShow) return *m_firstLineToShow;
    return richtext::firstVisibleLine(*m_edit->document(), m_edit->verticalScrollBar()->value());
}

void MemoWindow::showFirstLine() {
    // Scrolling works only on a shown editor; otherwise the line waits for a later call.
    if (!m_firstLineToShow || !m_edit->isVisible()) return;
    const qreal top = richtext::displayLineTop(*m_edit->document(), std::max(0, *m_firstLineToShow));
    m_edit->verticalScrollBar()->setValue(int(std::lround(top)));
    m_firstLineToShow.reset();
}

void MemoWindow::memoRead() {
    // Set for the whole read, so nothing done during it counts as an edit.
    m_loading = true;
    const memo::Memo& m = memo();
    if (bodyKind() == memo::BodyKind::Text && !m.bodyDeferred) {
        // The editor takes the body when it is first shown (below for a memo on screen).
        m_bodyPending = true;
        m_bodyEdited = false;
        m_editedSinceRead = false;
        m_firstLineToShow = m.state.firstLine;
    }
    if (m_ink && !m.bodyDeferred) {
        // A damaged block shows an empty picture; its bytes are kept until something is drawn.
        if (!m_ink->loadBlock(m.body, false)) m_ink->loadBlock({}, false);
        m_bodyEdited = false;
    }
    m_loading = false;
    if (bodyKind() == memo::BodyKind::Text) m_edit->setReadOnly(m.header.flags & memo::kFlagReadOnly);
    if (m_ink) m_ink->setReadOnly(m.header.flags & memo::kFlagReadOnly);
    applyWindowFlags();
    applyColour();
    applyOpacity();
    // A stored size of zero or less keeps the window's current geometry.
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
    // The body shows only for an open memo that is not secure.
    m_body->setVisible(!isIconified() && !isSecure());
    layoutBody();
    if (m_edit->isVisible()) fillEditor(); // a memo read again while on screen
    showFirstLine();
    // Cleared after the geometry, flags and colours are applied, so the read itself leaves the
    // memo unmodified.
    setModified(false);
    // The alarm is set again from the records just read.
    m_alarm->rearm();
    update();
}

void MemoWindow::bodyRead() {
    // Text follows the same lazy fill as memoRead, filling at once only when the editor is on
    // screen.
    if (bodyKind() == memo::BodyKind::Text) {
        m_bodyPending = true;
        m_bodyEdited = false;
        m_editedSinceRead = false;
        m_firstLineToShow = memo().state.firstLine;
        if (m_edit->isVisible()) fillEditor();
    }
    if (m_ink) {
        // The modified mark is kept across the reload, since records changed while iconified stay
        // to be saved.
        const bool modified = m_ink->isModified(); // records changed while iconified stay to be saved
        if (!m_ink->loadBlock(memo().body, false)) m_ink->loadBlock({}, false);
        m_ink->setModified(modified);
        m_bodyEdited = false;
    }
}

// The header always takes the rectangle; an iconified memo keeps its icon square and opens there
// later.
void MemoWindow::placeAt(const Rect& r) {
    memo::MemoHeader& h = memo().header;
    h.left = r.left;
    h.top = r.top;
    h.width = r.width;
    h.height = r.height;
    if (!isIconified()) setGeometry(r.left, r.top, r.width, r.height);
}

} // namespace dm::memowindow
