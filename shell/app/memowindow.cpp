// SPDX-License-Identifier: MIT
#include "shell/app/memowindow.h"

#include "platform/richtext/textdocument.h"
#include "shell/settings/memocolours.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QTextEdit>
#include <QVBoxLayout>

namespace dm::app {

MemoWindow::MemoWindow(memo::BodyKind kind, int colourDepth)
    : QWidget(nullptr, Qt::Window), memo::OpenMemo(kind), m_colourDepth(colourDepth) {
    // The window does not end the application when it is the last one closed; closing only hides
    // the memo (see closeEvent).
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_edit = new QTextEdit(this);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setAcceptRichText(true);
    layout->addWidget(m_edit);
    setAutoFillBackground(true);
    resize(300, 200);
    if (kind == memo::BodyKind::Ink) {
        m_edit->setPlainText(QStringLiteral("(그림 메모)"));
        m_edit->setReadOnly(true);
        // Setting the placeholder marks the document modified; clearing it keeps the placeholder
        // from counting as an edit before the contentsChanged handler below is connected.
        m_edit->document()->setModified(false);
    }
    setWindowTitle(QStringLiteral("메모"));
    // Each edit that leaves the document modified stamps m_lastChange in seconds since the epoch,
    // which starts the save delay in saveIsDue.
    connect(m_edit->document(), &QTextDocument::contentsChanged, this, [this] {
        if (m_edit->document()->isModified()) m_lastChange = QDateTime::currentSecsSinceEpoch();
    });
    applyColour();
}

MemoWindow::~MemoWindow() = default;

QString MemoWindow::text() const { return m_edit->toPlainText(); }

// The modified flag and the time stamp are set here directly, so a text set from code comes due
// for saving just as a typed edit would.
void MemoWindow::setText(const QString& text) {
    m_edit->setPlainText(text);
    m_edit->document()->setModified(true);
    m_lastChange = QDateTime::currentSecsSinceEpoch();
}

// With the kColourIsRgb bit set, the low 24 bits hold the colour with red in the lowest byte;
// otherwise the code is looked up for this display's colour depth. Example: code = kColourIsRgb |
// 0x0000FF gives ref 0x0000FF, so red 255, green 0, blue 0.
QColor MemoWindow::fillColour() const {
    const uint32_t code = memo().header.colour;
    const uint32_t ref = (code & memo::kColourIsRgb) ? code & 0xFFFFFF : settings::memoFillColour(code, m_colourDepth);
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

// Window and Base get the same fill so the margins and the edit area match; text stays black
// whatever the theme.
void MemoWindow::applyColour() {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, fillColour());
    pal.setColor(QPalette::Base, fillColour());
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    m_edit->setPalette(pal);
}

// m_lastChange of 0 means no edit has been stamped since the last clear, so such a memo never
// comes due here. Example: last change at 1000 with a delay of D seconds comes due once nowSeconds
// reaches 1000 + D.
bool MemoWindow::saveIsDue(qint64 nowSeconds) const {
    return isModified() && m_lastChange != 0 && nowSeconds - m_lastChange >= kSaveDelaySeconds;
}

// For ink memos only OpenMemo's own flag counts; their read-only placeholder document is ignored.
bool MemoWindow::isModified() const {
    return OpenMemo::isModified() || (bodyKind() == memo::BodyKind::Text && m_edit->document()->isModified());
}

void MemoWindow::setModified(bool modified) {
    OpenMemo::setModified(modified);
    if (bodyKind() == memo::BodyKind::Text) m_edit->document()->setModified(modified);
    // Clearing also drops the time stamp, so saveIsDue stays false until the next edit.
    if (!modified) m_lastChange = 0;
}

// The header takes the current geometry before each write; a deferred body is left as it is held
// in memo().body rather than replaced from the editor.
void MemoWindow::prepareWrite() {
    memo::MemoHeader& h = memo().header;
    const QRect r = geometry();
    h.left = r.left();
    h.top = r.top();
    h.width = r.width();
    h.height = r.height();
    if (bodyKind() == memo::BodyKind::Text && !memo().bodyDeferred) memo().body = richtext::saveRtf(*m_edit->document());
}

void MemoWindow::memoRead() {
    const memo::MemoHeader& h = memo().header;
    // A stored size of zero keeps the 300×200 default size and the position the window already
    // has.
    if (h.width > 0 && h.height > 0) setGeometry(h.left, h.top, h.width, h.height);
    if (bodyKind() == memo::BodyKind::Text && !memo().bodyDeferred) richtext::loadRtf(*m_edit->document(), memo().body);
    applyColour();
    // Loading the RTF changes the document, so the flags are cleared afterwards, or a memo just
    // read would count as edited.
    setModified(false);
}

void MemoWindow::showMemo() {
    // Only OpenMemo's flag is set, not the editor's, so a change in visibility is saved without
    // stamping an edit time.
    if (memo().state.hidden) {
        memo().state.hidden = 0;
        OpenMemo::setModified(true);
    }
    show();
    raise();
}

void MemoWindow::hideMemo() {
    // A memo that is already hidden is not marked modified again.
    if (!memo().state.hidden) {
        memo().state.hidden = 1;
        OpenMemo::setModified(true);
    }
    hide();
}

void MemoWindow::closeEvent(QCloseEvent* event) {
    // The user closing the window hides the memo; the file stays.
    hideMemo();
    // Ignoring the event keeps the window object alive so showMemo can show it again.
    event->ignore();
}

} // namespace dm::app
