// SPDX-License-Identifier: MIT
#include "shell/memowindow/readabletext.h"

#include "shell/memowindow/colorref.h"
#include "shell/memowindow/memorules.h"

#include <QTextBlock>
#include <QTextDocument>

namespace dm::memowindow {

ReadableText::ReadableText(QTextDocument* document) : QSyntaxHighlighter(document) {}

// Equal colours return before rehighlight(), so a repeated call neither redraws nor reports a
// change of contents.
void ReadableText::setColours(const QColor& fill, const QColor& plainText) {
    if (fill == m_fill && plainText == m_plainText) return;
    m_fill = fill;
    m_plainText = plainText;
    rehighlight();
}

void ReadableText::highlightBlock(const QString&) {
    // Until setColours gives a valid fill (a default QColor is invalid), every fragment is drawn
    // as stored.
    if (!m_fill.isValid()) return;
    const uint32_t fill = toColorRef(m_fill);
    const int blockStart = currentBlock().position();
    for (QTextBlock::iterator it = currentBlock().begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat own = fragment.charFormat();
        // Image fragments carry no text colour and are left as they are.
        if (own.isImageFormat()) continue;
        const QBrush brush = own.foreground();
        // A fragment without a foreground brush is drawn in the palette colour given to
        // setColours, so that colour is the one tested.
        const QColor colour = brush.style() == Qt::NoBrush ? m_plainText : brush.color();
        const uint32_t shown = readableTextColour(toColorRef(colour), fill);
        // A colour that readableTextColour returns unchanged gets no override, so only fragments
        // that would vanish on the fill are reformatted.
        if (shown == toColorRef(colour)) continue;
        QTextCharFormat readable;
        readable.setForeground(fromColorRef(shown));
        // setFormat takes offsets within the block, hence the fragment's position minus the
        // block's start. Example: a fragment at 120 in a block starting at 100 is set from offset
        // 20.
        setFormat(fragment.position() - blockStart, fragment.length(), readable);
    }
}

} // namespace dm::memowindow
