// SPDX-License-Identifier: MIT
#include "platform/richtext/editorhelpers.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace dm::richtext {

// Counts paragraphs (blocks), not display lines; a \line break stays inside its block.
int lineCount(const QTextDocument& document) { return document.blockCount(); }

QString lineText(const QTextDocument& document, int line) {
    QTextBlock block = document.findBlockByNumber(line);
    if (!block.isValid()) return {};
    QString text = block.text();
    // Line separators inside a paragraph are reported as '\n'.
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void insertAtLineStart(QTextDocument& document, int line, const QString& text) {
    QTextBlock block = document.findBlockByNumber(line);
    if (!block.isValid()) return;
    QTextCursor cursor(block);
    cursor.insertText(text); // at a block start: the first character's format
}

void quoteLines(QTextDocument& document, const QString& prefix) {
    QTextCursor edit(&document);
    edit.beginEditBlock();
    // One edit block, so the whole quoting is a single undo step.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A block's length includes its separator, so a length of 1 means an empty paragraph;
        // empty paragraphs get no prefix.
        if (block.length() <= 1) continue;
        QTextCursor cursor(block);
        cursor.insertText(prefix);
    }
    edit.endEditBlock();
}

int insertAtStart(QTextDocument& document, const QString& text, const QTextCharFormat& format) {
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // CRLF is tried first, so it counts as one break, not two. Each later line opens a block with
    // the current block format. The returned position is where the text that was at the start now
    // begins.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) cursor.insertBlock(cursor.blockFormat(), format);
        cursor.insertText(lines[i], format);
    }
    cursor.endEditBlock();
    return cursor.position();
}

void setStartCharFormat(QTextCursor& cursor, const QTextCharFormat& format) {
    cursor.movePosition(QTextCursor::Start);
    // An empty first block has no character to carry a format, so the block's char format is set
    // for what gets typed there.
    if (cursor.block().length() <= 1) cursor.setBlockCharFormat(format);
    cursor.setCharFormat(format);
}

SavedSelection saveSelection(const QTextCursor& cursor) { return {cursor.anchor(), cursor.position()}; }

void restoreSelection(QTextCursor& cursor, const SavedSelection& selection) {
    // characterCount includes the final paragraph separator, so the last valid position is count -
    // 1: "abc" has a count of 4 and a last position of 3.
    int last = cursor.document()->characterCount() - 1;
    cursor.setPosition(std::clamp(selection.anchor, 0, last));
    cursor.setPosition(std::clamp(selection.position, 0, last), QTextCursor::KeepAnchor);
}

namespace {
// Calls `visit(top, bottom)` for each display line in document coordinates until it returns true;
// returns the number of lines visited.
template <typename Visit> int forEachDisplayLine(const QTextDocument& document, Visit visit) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    int line = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // blockBoundingRect lays the block out first, so block.layout() has lines to read.
        const QRectF blockRect = layout->blockBoundingRect(block); // lays the block out
        const QTextLayout* text = block.layout();
        for (int i = 0; text && i < text->lineCount(); ++i, ++line) {
            const QRectF r = text->lineAt(i).rect();
            // The stopping line is counted, hence line + 1.
            if (visit(blockRect.top() + r.top(), blockRect.top() + r.bottom())) return line + 1;
        }
    }
    return line;
}
} // namespace

int firstVisibleLine(const QTextDocument& document, qreal scrollTop) {
    int found = -1;
    // A line counts once its bottom is below scrollTop, even if it is partly scrolled off. Past
    // the end, the last line is returned; with no lines, 0.
    const int lines = forEachDisplayLine(document, [&, line = 0](qreal, qreal bottom) mutable {
        if (bottom > scrollTop) found = line;
        ++line;
        return found >= 0;
    });
    return found >= 0 ? found : std::max(0, lines - 1);
}

qreal displayLineTop(const QTextDocument& document, int line) {
    qreal top = 0;
    // Stops at index == line. A line beyond the end gives the last line's top, and a negative line
    // gives the first line's top.
    forEachDisplayLine(document, [&, index = 0](qreal lineTop, qreal) mutable {
        top = lineTop;
        return index++ >= line;
    });
    return top;
}

// An empty document still holds its closing separator, so its count is 1.
bool isBodyEmpty(const QTextDocument& document) { return document.characterCount() <= 1; }

// Each \line segment counts as its own line. Text is cut at the first control character, so "a\tb"
// gives "a". Blank results are skipped and do not count toward maxLines.
QStringList summaryLines(const QTextDocument& document, int maxLines, int maxChars) {
    QStringList out;
    for (QTextBlock block = document.begin(); block.isValid() && out.size() < maxLines; block = block.next()) {
        const QStringList parts = block.text().split(QChar::LineSeparator);
        for (const QString& part : parts) {
            if (out.size() >= maxLines) break;
            qsizetype cut = 0;
            while (cut < part.size() && part[cut].unicode() >= 0x20) ++cut;
            // With maxChars 5, "abcd efg" is cut to "abcd ", trimmed to "abcd" and shown as
            // "abcd...". Trailing spaces are removed before the dots are added.
            QString line = part.left(cut);
            bool longer = line.size() > maxChars;
            if (longer) line.truncate(maxChars);
            while (!line.isEmpty() && line.back() == QLatin1Char(' ')) line.chop(1);
            if (line.isEmpty()) continue;
            if (longer) line += QStringLiteral("...");
            out << line;
        }
    }
    return out;
}

} // namespace dm::richtext
