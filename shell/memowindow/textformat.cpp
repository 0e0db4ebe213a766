// SPDX-License-Identifier: MIT
#include "shell/memowindow/textformat.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>

#include <algorithm>

namespace dm::memowindow {

CaretFormat caretFormat(const QTextEdit& edit) {
    const QTextCursor cursor = edit.textCursor();
    const QTextCharFormat f = edit.currentCharFormat();
    CaretFormat c;
    const QStringList families = f.fontFamilies().toStringList();
    // A format without families of its own falls back to the document's default family.
    c.family = families.isEmpty() ? edit.document()->defaultFont().family() : families.first();
    c.pointSize = f.fontPointSize();
    // An unset size reads as 0 and is replaced by the default font's size. The struct's 0
    // therefore survives only when that size is not positive either.
    if (c.pointSize <= 0) c.pointSize = edit.document()->defaultFont().pointSizeF();
    // Bold means a weight of at least QFont::Bold, so lighter weights such as DemiBold show as not
    // bold.
    c.bold = f.fontWeight() >= QFont::Bold;
    c.italic = f.fontItalic();
    c.underline = f.fontUnderline();
    // Text without a brush is drawn in the palette's Text colour, which is the colour the bar
    // shows for it.
    c.colour = f.foreground().style() == Qt::NoBrush ? edit.palette().color(QPalette::Text) : f.foreground().color();
    // Only the horizontal flags are kept, so vertical alignment bits never reach the bar's
    // alignment buttons.
    c.alignment = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    c.bullets = cursor.currentList() != nullptr;
    return c;
}

void applyCharFormat(QTextEdit& edit, const QTextCharFormat& format) { edit.mergeCurrentCharFormat(format); }

void setBullets(QTextEdit& edit, bool on) {
    QTextCursor c = edit.textCursor();
    // Nothing is done when the caret's paragraph already is (or is not) in a list, so no empty
    // undo step is made.
    if (on == (c.currentList() != nullptr)) return;
    // The begin/end pair makes the whole change one undo step.
    c.beginEditBlock();
    if (on) {
        c.createList(QTextListFormat::ListDisc);
    } else {
        // Every paragraph of the selection leaves its list.
        const int end = std::max(c.anchor(), c.position());
        QTextBlock block = edit.document()->findBlock(std::min(c.anchor(), c.position()));
        while (block.isValid() && block.position() <= end) {
            if (QTextList* list = block.textList()) {
                // remove() keeps the paragraph but takes it out of its list. The indent is then
                // reset to 0 on that block.
                list->remove(block);
                QTextCursor at(block);
                QTextBlockFormat bf = at.blockFormat();
                bf.setIndent(0);
                at.setBlockFormat(bf);
            }
            block = block.next();
        }
    }
    c.endEditBlock();
}

void changeIndent(QTextEdit& edit, int step) {
    QTextCursor c = edit.textCursor();
    QTextBlockFormat bf = c.blockFormat();
    // Clamped at 0, so indent 0 with step -1 stays 0. The value is read from the caret's block,
    // and setBlockFormat puts it on every block of the selection, so paragraphs with different
    // indents end up alike.
    bf.setIndent(std::max(0, bf.indent() + step));
    c.setBlockFormat(bf);
}

} // namespace dm::memowindow
