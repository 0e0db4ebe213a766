// SPDX-License-Identifier: MIT
// Text that stays readable on the memo's fill: characters whose own colour would vanish on it
// (black text in a memo that took the colour of a black desktop) are drawn in black or white,
// whichever reads better. Only the drawing changes: the body keeps its colours, so the memo
// saved, sent or shown in another colour is what the user wrote.
#pragma once

#include <QColor>
#include <QSyntaxHighlighter>

namespace dm::memowindow {

class ReadableText : public QSyntaxHighlighter {
public:
    explicit ReadableText(QTextDocument* document);
    // The memo's fill and the colour of text without a colour of its own (the palette's). The
    // text is drawn anew at once when they change: the document reports that as a change of
    // its contents, which its owner must not take for an edit. The first call also does the
    // drawing Qt would otherwise put off to the event loop, where no owner could tell it apart.
    void setColours(const QColor& fill, const QColor& plainText);

protected:
    void highlightBlock(const QString& text) override;

private:
    QColor m_fill, m_plainText;
};

} // namespace dm::memowindow
