// SPDX-License-Identifier: MIT
#include "pocket/textview.h"

#include "platform/richtext/textdocument.h"

#include <QContextMenuEvent>
#include <QGestureEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTapAndHoldGesture>
#include <QTextBlock>

#include <memory>

namespace dm::pocket {
namespace {

// The span of one fragment that carries its own point size, in document positions, together with
// that size as found before any scaling.
struct SizedRange {
    int position;
    int length;
    qreal pointSize;
};

} // namespace

// Text that names no size is left alone here because it follows the default font, which
// applyDefaultFont scales on its own. Undo recording is switched off during the merges and the
// earlier setting is put back afterwards, so the scaling is not kept as an edit.
void scaleFontSizes(QTextDocument& document, qreal factor) {
    const bool undo = document.isUndoRedoEnabled();
    const bool modified = document.isModified();
    document.setUndoRedoEnabled(false);
    // Collected first: merging formats joins and splits the fragments being walked.
    std::vector<SizedRange> ranges;
    // Block char formats are not covered by any fragment, so their sizes are recorded apart and
    // rescaled with mergeBlockCharFormat below.
    std::vector<std::pair<int, qreal>> blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.charFormat().hasProperty(QTextFormat::FontPointSize))
            blocks.emplace_back(block.position(), block.charFormat().fontPointSize());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().hasProperty(QTextFormat::FontPointSize))
                ranges.push_back({fragment.position(), fragment.length(), fragment.charFormat().fontPointSize()});
        }
    }
    QTextCursor cursor(&document);
    for (const SizedRange& r : ranges) {
        cursor.setPosition(r.position);
        // The selection covers exactly the recorded fragment, so neighbouring text keeps its own
        // size.
        cursor.setPosition(r.position + r.length, QTextCursor::KeepAnchor);
        QTextCharFormat size;
        // Scaled from the recorded size: 12 pt at factor 1.5 becomes 18 pt, and at factor 100/150
        // it returns to 12 pt.
        size.setFontPointSize(r.pointSize * factor);
        cursor.mergeCharFormat(size);
    }
    for (auto [position, pointSize] : blocks) {
        cursor.setPosition(position);
        QTextCharFormat size;
        size.setFontPointSize(pointSize * factor);
        cursor.mergeBlockCharFormat(size);
    }
    document.setUndoRedoEnabled(undo);
    // Restored last, because the merges above mark the document modified and a zoom change alone
    // must not count as an edit.
    document.setModified(modified);
}

TextView::TextView(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false); // pasted text comes in plain, as on the handheld
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tap-and-hold arrives as a gesture on the viewport and is handled in viewportEvent.
    viewport()->grabGesture(Qt::TapAndHoldGesture);
    applyDefaultFont();
    // A pending scroll position is retried each time the range changes, until the layout is tall
    // enough to reach it.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &TextView::applyPendingScroll);
    // Once the user scrolls, the stored position no longer matters.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { m_pendingScroll = -1; });
}

// Only the size changes. At zoom 150, text that names no size gets 10 × 150 / 100 = 15 pt.
void TextView::applyDefaultFont() {
    QFont font = document()->defaultFont();
    font.setPointSizeF(kDefaultPointSize * m_zoom / 100.0);
    document()->setDefaultFont(font);
}

// The body holds sizes at 100 %, and they are multiplied up to the current zoom. Undo stays off
// across both steps so the loaded text cannot be undone, and the modified flag is cleared only
// after both.
void TextView::load(std::string_view body) {
    QTextDocument& doc = *document();
    doc.setUndoRedoEnabled(false);
    richtext::loadMemoBody(doc, body);
    scaleFontSizes(doc, m_zoom / 100.0);
    doc.setUndoRedoEnabled(true);
    doc.setModified(false);
    moveCursor(QTextCursor::Start);
    // A position kept from the previous memo no longer applies.
    m_pendingScroll = -1;
}

bool TextView::isModified() const { return document()->isModified(); }

void TextView::setModified(bool modified) { document()->setModified(modified); }

// Works on a clone so the visible document keeps its zoomed sizes. At 150 %, an 18-pt run is
// written as 12 pt.
std::string TextView::saveBody() {
    std::unique_ptr<QTextDocument> copy(document()->clone());
    scaleFontSizes(*copy, 100.0 / m_zoom);
    richtext::RtfWriteOptions options;
    options.objects = false; // the handheld's control holds no pictures or objects
    return richtext::saveRtf(*copy, options);
}

std::u16string TextView::plainText() const {
    QString text = toPlainText();
    // Line separators become newlines before the CRLF conversion, so they also come out as CRLF
    // instead of staying bare.
    text.replace(QChar(0x2028), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toStdU16String();
}

TextSelection TextView::selection() const {
    const QTextCursor cursor = textCursor();
    return {int32_t(cursor.selectionStart()), int32_t(cursor.selectionEnd())};
}

// Both ends are clamped to characterCount() - 1, the last cursor position, because the document
// counts a final paragraph separator. The start is the anchor, so a start after the end gives a
// backwards selection.
void TextView::setSelection(TextSelection selection) {
    QTextCursor cursor(document());
    const int last = cursor.document()->characterCount() - 1;
    cursor.setPosition(std::clamp<int>(selection.start, 0, last));
    cursor.setPosition(std::clamp<int>(selection.end, 0, last), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

// While a position still waits for the layout, that position is reported instead of the bar's, so
// saving right after restoring keeps it.
int32_t TextView::scrollPos() const { return m_pendingScroll >= 0 ? m_pendingScroll : verticalScrollBar()->value(); }

void TextView::setScrollPos(int32_t pos) {
    // Negative positions are taken as 0.
    m_pendingScroll = std::max(pos, 0);
    applyPendingScroll();
}

void TextView::applyPendingScroll() {
    QScrollBar* bar = verticalScrollBar();
    // Left pending while the range is still short of it. Position 500 with maximum 300 waits for a
    // later rangeChanged.
    if (m_pendingScroll < 0 || bar->maximum() < m_pendingScroll) return;
    // Cleared as it is applied, so it is used once.
    bar->setValue(std::exchange(m_pendingScroll, -1));
}

void TextView::showEvent(QShowEvent* event) {
    // The first show scrolls to the cursor; the memo's own scroll position wins.
    const int32_t pos = scrollPos();
    QTextEdit::showEvent(event);
    setScrollPos(pos);
}

void TextView::setZoom(int percent) {
    // Zero, negative and unchanged zooms are ignored, so m_zoom stays positive for the divisions
    // here and in saveBody.
    if (percent <= 0 || percent == m_zoom) return;
    // Scales by the ratio between the zooms. Going from 150 to 200, 12-pt text shown as 18 pt
    // becomes 24 pt.
    scaleFontSizes(*document(), qreal(percent) / m_zoom);
    m_zoom = percent;
    applyDefaultFont();
}

void TextView::setFontSize(int points) {
    QTextCharFormat size;
    // Stored at the zoomed size: 12 points at 150 % is stored as 18.
    size.setFontPointSize(points * m_zoom / 100.0);
    mergeCurrentCharFormat(size);
}

void TextView::contextMenuEvent(QContextMenuEvent* event) { popUpEditMenu(event->globalPos()); }

bool TextView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        // Only the tap-and-hold gesture is taken, and other gestures go to the base handler. It is
        // accepted in every state, but the menu opens only when it finishes.
        if (auto* hold = static_cast<QTapAndHoldGesture*>(gestures->gesture(Qt::TapAndHoldGesture))) {
            if (hold->state() == Qt::GestureFinished) popUpEditMenu(hold->position().toPoint());
            gestures->accept(hold);
            // Returning true keeps the base editor from handling the gesture.
            return true;
        }
    }
    return QTextEdit::viewportEvent(event);
}

void TextView::popUpEditMenu(const QPoint& globalPos) {
    if (m_editMenu) m_editMenu->popup(globalPos);
}

} // namespace dm::pocket
