// SPDX-License-Identifier: MIT
#include "shell/memowindow/backgroundlayer.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>

#include "shell/background/backgroundset.h"
#include "shell/memowindow/memowindow.h"

namespace dm::memowindow {
namespace {

// Two links of a chain, drawn in the title strip's ink.
QIcon linkIcon(const QColor& ink) {
    QPixmap pixmap(13, 13);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 1.6));
    // Rotating about the pixmap's centre turns the two side-by-side rounded rectangles into a
    // diagonal chain. They overlap between x = -1 and x = 1, so the links interlock.
    p.translate(6.5, 6.5);
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-6, -2.5, 7, 5), 2.5, 2.5);
    p.drawRoundedRect(QRectF(-1, -2.5, 7, 5), 2.5, 2.5);
    return QIcon(pixmap);
}

} // namespace

BackgroundLayer::BackgroundLayer(QWidget* memoWindow, QTextEdit* editor)
    : QWidget(memoWindow), m_window(memoWindow), m_editor(editor), m_link(new QToolButton(memoWindow)) {
    setObjectName("BackgroundLayer");
    setCursor(Qt::IBeamCursor);
    m_link->setObjectName("BackgroundLink");
    m_link->setAutoRaise(true);
    m_link->setFocusPolicy(Qt::NoFocus);
    m_link->setFixedSize(15, 15);
    m_link->setIconSize({13, 13});
    m_link->hide();
    connect(m_link, &QToolButton::clicked, this, [this] {
        // The picture is checked again at click time, since setPicture may have replaced or
        // cleared it since the button was shown.
        if (m_picture && !m_picture->link.isEmpty()) QDesktopServices::openUrl(m_picture->link);
    });
    hide();
    // Watching both widgets lets follow() rerun on the editor's show, hide, move and resize and on
    // the window's activation changes.
    m_editor->installEventFilter(this);
    m_window->installEventFilter(this);
}

void BackgroundLayer::setPicture(std::shared_ptr<const background::Picture> picture, int index) {
    m_picture = std::move(picture);
    // Without a picture the index is -1, which is also what backgroundIndex reports.
    m_index = m_picture ? index : -1;
    const bool linked = m_picture && !m_picture->link.isEmpty();
    m_link->setToolTip(linked ? m_picture->link.toString() : QString());
    // The icon is redrawn on every call in the window's current text colour.
    m_link->setIcon(linkIcon(m_window->palette().color(QPalette::Text)));
    follow();
    update();
    // The title strip is repainted because the link button's room (kLinkRoom) narrows the title
    // text that paintEvent draws.
    m_window->update(0, 0, m_window->width(), kTitleHeight);
}

bool BackgroundLayer::linkShown() const {
    return !m_link->isHidden();
}

void BackgroundLayer::follow() {
    // The editor is hidden on purpose for an iconified memo or one in secure state: then the
    // picture stays away too.
    const bool bodyShown = !m_editor->isHidden();
    setGeometry(m_editor->geometry());
    // The picture shows only while the memo is inactive; an active memo shows the editor itself so
    // it can be edited.
    const bool show = m_picture && bodyShown && !m_window->isActiveWindow();
    // Raising keeps the layer above the editor among the window's children, so it covers the
    // editor.
    if (show) raise();
    setVisible(show);
    m_link->move(m_window->width() - kIconSync - kLinkRoom - 2, 3);
    m_link->setVisible(m_picture && !m_picture->link.isEmpty() && bodyShown);
}

bool BackgroundLayer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
        if (watched == m_editor || watched == m_window) follow();
        break;
    default:
        break;
    }
    // Returning false lets every watched event continue to the editor or the window.
    return false;
}

void BackgroundLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The editor's Base colour goes down first. Wherever the picture leaves gaps (Normal mode) or
    // is transparent, the body then looks like the editor's own background.
    p.fillRect(rect(), m_editor->palette().color(QPalette::Base));
    if (m_picture && !m_picture->image.isNull()) {
        const QImage& image = m_picture->image;
        switch (m_picture->mode) {
        case settings::BackgroundEntry::Tile:
            p.drawTiledPixmap(rect(), QPixmap::fromImage(image));
            break;
        case settings::BackgroundEntry::Full:
            p.drawImage(rect(), image);
            break;
        case settings::BackgroundEntry::Normal:
            // Once, at its own size, in the middle of the body.
            p.drawImage(QPoint((width() - image.width()) / 2, (height() - image.height()) / 2), image);
            break;
        }
    }
    // The text as the editor lays it out, scrolled as it was left.
    QWidget* viewport = m_editor->viewport();
    const QPoint origin = viewport->mapTo(m_editor, QPoint(0, 0));
    // This maps document coordinates to the layer: the viewport's offset in the editor minus the
    // scroll values. With the viewport at (2, 2) and a vertical scroll of 40, the translation is
    // (2, -38), so document y 40 lands at the top of the viewport.
    p.translate(origin.x() - m_editor->horizontalScrollBar()->value(),
                origin.y() - m_editor->verticalScrollBar()->value());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = m_editor->palette();
    // The clip is in document coordinates after the translation and covers exactly the visible
    // viewport. Text scrolled out of view is not drawn over the frame.
    context.clip = QRectF(m_editor->horizontalScrollBar()->value(), m_editor->verticalScrollBar()->value(),
                          viewport->width(), viewport->height());
    p.setClipRect(context.clip);
    m_editor->document()->documentLayout()->draw(&p, context);
}

void BackgroundLayer::mousePressEvent(QMouseEvent* event) {
    // A click on the picture starts editing where it falls.
    const QPoint inViewport = m_editor->viewport()->mapFromGlobal(event->globalPosition().toPoint());
    // The layer hides before the window activates and the editor takes focus, so the caret placed
    // next appears in the visible editor.
    hide();
    m_window->activateWindow();
    m_editor->setFocus(Qt::MouseFocusReason);
    m_editor->setTextCursor(m_editor->cursorForPosition(inViewport));
    event->accept();
}

// ---- The memo window's side ---------------------------------------------------------------

void MemoWindow::setBackground(std::shared_ptr<const background::Picture> picture, int index) {
    // Ink memos draw no picture.
    if (bodyKind() != memo::BodyKind::Text) picture.reset();
    if (!m_background) {
        // No layer is created just to show nothing; the layer is made the first time a picture
        // arrives.
        if (!picture) return;
        m_background = new BackgroundLayer(this, m_edit);
    }
    m_background->setPicture(std::move(picture), index);
}

int MemoWindow::backgroundIndex() const {
    return m_background ? m_background->index() : -1;
}

} // namespace dm::memowindow
