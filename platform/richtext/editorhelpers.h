// SPDX-License-Identifier: MIT
// Small operations on a memo's text that the memo window, the memo manager and the receiving
// side share: the body's lines, its short summary, quoting, inserting at the start, keeping
// the selection across a reload, and the empty-body test. A "line" here is a paragraph of the
// document (a hard line break ends it).
#pragma once

#include <QString>
#include <QtGlobal>
#include <QStringList>
#include <QTextCharFormat>

class QTextCursor;
class QTextDocument;

namespace dm::richtext {

int lineCount(const QTextDocument& document);
// The text of a line (soft line breaks inside it as '\n'); empty for a line that does not exist.
QString lineText(const QTextDocument& document, int line);
// Inserts `text` at the start of `line` in the format of the line's first character.
// Nothing happens for a line that does not exist.
void insertAtLineStart(QTextDocument& document, int line, const QString& text);

// Puts `prefix` in front of every non-empty line (the received memo's quoting: "> ").
void quoteLines(QTextDocument& document, const QString& prefix = QStringLiteral("> "));

// Inserts text at the very start in `format`; "\r\n", "\n" and "\r" in it start new lines.
// Returns the position just after the inserted text.
int insertAtStart(QTextDocument& document, const QString& text, const QTextCharFormat& format);

// Moves the cursor to the start and makes `format` the format of text typed there.
void setStartCharFormat(QTextCursor& cursor, const QTextCharFormat& format);

struct SavedSelection {
    int anchor = 0;
    int position = 0;
};
SavedSelection saveSelection(const QTextCursor& cursor);
// Selects the saved range again, cut to the document's current length.
void restoreSelection(QTextCursor& cursor, const SavedSelection& selection);

// Display lines (as laid out, wrapped lines counted one by one; the memo's `firstLine`): the
// first line whose bottom lies below `scrollTop`, the vertical scroll position in document
// coordinates; and the top of display line `line` (the last line's when there are fewer).
int firstVisibleLine(const QTextDocument& document, qreal scrollTop);
qreal displayLineTop(const QTextDocument& document, int line);

// True when the body holds no character at all (a picture counts as content).
bool isBodyEmpty(const QTextDocument& document);

// The short labels of a text memo: the first `maxLines` non-empty lines, each cut at its first
// control character and, when longer than `maxChars`, to `maxChars` characters plus "...",
// trailing spaces removed.
QStringList summaryLines(const QTextDocument& document, int maxLines = 4, int maxChars = 64);

} // namespace dm::richtext
