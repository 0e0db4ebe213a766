// SPDX-License-Identifier: MIT
// The memo window's frame: drawing the title strip, the body's place and the status line, and
// the mouse on the hit zones (moving, sizing, the strip's and the status line's buttons).
#include "shell/memowindow/memowindow.h"
#include "shell/settings/views.h"

#include "platform/qt/modalcounter.h"
#include "shell/memowindow/backgroundlayer.h"
#include "shell/memowindow/colorref.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QColorDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextEdit>
#include <QWindow>

namespace dm::memowindow {
namespace {

QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }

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

constexpr int kMinWidth = 120, kMinHeight = kTitleHeight + kStatusHeight + 10;

// Bold, italic or underline (status buttons 1 to 3, Ctrl+B, Ctrl+I, Ctrl+U) toggled for what is
// typed next or for the selection.
void toggleTextStyle(QTextEdit* edit, Zone button) {
    QTextCharFormat f;
    const QTextCharFormat cur = edit->currentCharFormat();
    if (button == Zone::StatusButton1) f.setFontWeight(cur.fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
    if (button == Zone::StatusButton2) f.setFontItalic(!cur.fontItalic());
    if (button == Zone::StatusButton3) f.setFontUnderline(!cur.fontUnderline());
    edit->mergeCurrentCharFormat(f);
}

bool isStyleButton(Zone z) {
    return z == Zone::StatusButton1 || z == Zone::StatusButton2 || z == Zone::StatusButton3 || z == Zone::StatusButton4;
}

// The status button that Ctrl with `key` stands for (Body: none).
Zone styleButtonOfKey(int key) {
    switch (key) {
    case Qt::Key_B: return Zone::StatusButton1;
    case Qt::Key_I: return Zone::StatusButton2;
    case Qt::Key_U: return Zone::StatusButton3;
    default: return Zone::Body;
    }
}

// The tooltip at a point of the frame: the button there, or the whole iconified memo.
QString frameToolTip(const MemoWindow& w, QPoint pos) {
    if (w.isIconified()) return qs(iconToolTip(w.titleText().toStdString(), w.summary().toStdString()));
    // Buttons that are not drawn have no tooltip: without its title the strip is caption.
    if (!w.titleShown() && pos.y() < kTitleHeight) return {};
    const Zone zone = hitTest(w.frameShape(), pos.x(), pos.y());
    if (w.inkView() && isStyleButton(zone)) return {};
    return qs(zoneToolTip(zone, w.stacking(), w.memo().header.flags));
}

} // namespace

// ---- Painting and layout -----------------------------------------------------------------

void MemoWindow::layoutBody() {
    const bool status = memo().header.flags & memo::kFlagStatusLine;
    const int bottom = status ? kStatusHeight : kBorder;
    m_body->setGeometry(kBorder, kTitleHeight, std::max(0, width() - 2 * kBorder),
                        std::max(0, height() - kTitleHeight - bottom));
}

void MemoWindow::setVisible(bool visible) {
    // The body goes into the editor right before the window shows: the editor, not yet shown,
    // lays nothing out while the text goes in, and lays it out once when it gets its width.
    if (visible && !isVisible() && !m_edit->isHidden()) loadBodyIfPending();
    QWidget::setVisible(visible);
}

void MemoWindow::resizeEvent(QResizeEvent*) {
    layoutBody();
    noteGeometryChange();
}

void MemoWindow::moveEvent(QMoveEvent*) { noteGeometryChange(); }

void MemoWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor fill = fillColour(), shade = fromColorRef(colour(kColourShade)),
                 light = fromColorRef(colour(kColourHighlight)), ink = fromColorRef(colour(kColourText));
    p.fillRect(rect(), fill);
    if (borderShown()) {
        // A raised frame: light on the top and left, shade on the bottom and right.
        p.setPen(light);
        p.drawLine(0, 0, width() - 1, 0);
        p.drawLine(0, 0, 0, height() - 1);
        p.setPen(shade);
        p.drawLine(width() - 1, 0, width() - 1, height() - 1);
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
    }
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
        const int linkRoom = m_background && m_background->linkShown() ? BackgroundLayer::kLinkRoom : 0;
        const QRect textRect(22, 0, std::max(0, r - kIconSync - 26 - linkRoom), kTitleHeight);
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
        // The text style buttons; a drawing has no text to style.
        const QString buttons[] = {QStringLiteral("B"), QStringLiteral("I"), QStringLiteral("U"), QStringLiteral("A")};
        const int starts[] = {4, 22, 40, 58};
        for (int i = 0; i < 4 && !m_ink; ++i) {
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
        const bool wasActive = m_active;
        m_active = isActiveWindow();
        if (m_active && !wasActive) emit activated();
        // The frame around the whole memo comes and goes with activation under HideBorder.
        if (m_host.windowSettings().hideBorder()) update();
        else update(0, 0, width(), kTitleHeight);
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
    // Only a real move or resize makes the memo dirty (moveEvent, resizeEvent): a click on the
    // caption that merely brings the memo forward changes nothing.
    m_userMoved = true;
    // The window system moves and sizes the window where it can (X11, also under XWayland).
    if (QWindow* w = windowHandle()) {
        const bool started = zone == Zone::Caption ? w->startSystemMove() : w->startSystemResize(edgesOf(zone));
        if (started) return;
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
    if (g == geometry()) return;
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
        // A menu is no dialog: the commands chosen in it see only the dialogs really open.
        std::unique_ptr<QMenu> menu(createContextMenu());
        qt::MenuLoopScope loop;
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
    case Zone::StatusButton1: case Zone::StatusButton2: case Zone::StatusButton3:
        if (!m_edit->isReadOnly() && !isSecure()) toggleTextStyle(m_edit, zone);
        break;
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
    qt::MenuLoopScope loop;
    menu->exec(e->globalPos());
}

bool MemoWindow::eventFilter(QObject* watched, QEvent* event) {
    // The body is laid out once it is shown (with the window, from its icon, out of secure state),
    // and on its first show the editor scrolls to the caret: the stored line comes after that.
    // An editor shown later (from the icon, out of secure state) takes the body here.
    if (watched == m_edit && event->type() == QEvent::Show) {
        loadBodyIfPending();
        QMetaObject::invokeMethod(this, &MemoWindow::showFirstLine, Qt::QueuedConnection);
    }
    if (watched == this && event->type() == QEvent::ToolTip) {
        // The widget shows the tooltip of the point asked about (none over the caption).
        setToolTip(frameToolTip(*this, static_cast<QHelpEvent*>(event)->pos()));
        return false;
    }
    if (watched == m_body && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool ctrl = k->modifiers() == Qt::ControlModifier;
        if (const Zone style = ctrl ? styleButtonOfKey(k->key()) : Zone::Body; style != Zone::Body) {
            if (bodyKind() == memo::BodyKind::Text && !m_edit->isReadOnly()) toggleTextStyle(m_edit, style);
            return true;
        }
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
