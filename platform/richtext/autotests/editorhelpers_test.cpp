// SPDX-License-Identifier: MIT
#include "platform/richtext/autotests/guiapp.h"
#include "platform/richtext/editorhelpers.h"
#include "platform/richtext/textdocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace dm::richtext;

namespace {

using EditorHelpersTest = GuiTest;

// Collects the lines as lineCount and lineText see them, so a line break inside a paragraph stays
// within one entry.
QStringList linesOf(const QTextDocument& doc) {
    QStringList lines;
    for (int i = 0; i < lineCount(doc); ++i) lines << lineText(doc, i);
    return lines;
}

} // namespace

TEST_F(EditorHelpersTest, QuotingAReceivedMemo) {
    // The receiving side quotes each non-empty line, then heads the memo with the sender.
    QTextDocument doc;
    // Three paragraphs: "a", an empty one, and "b" with a \line break before "c".
    loadRtf(doc, "{\\rtf1\\ansi\\ansicpg949 a\\par\\par b\\line c\\par}");
    quoteLines(doc);
    insertAtStart(doc, QStringLiteral("\r\n"), QTextCharFormat());
    insertAtStart(doc, QStringLiteral("\r\n홍길동의 글...\r\n"), QTextCharFormat());
    // Only each paragraph's start is quoted: the empty paragraph stays empty and "c" after the
    // line break gets no "> ".
    EXPECT_EQ(linesOf(doc), (QStringList{"", "홍길동의 글...", "", "> a", "", "> b\nc"}));
}

TEST_F(EditorHelpersTest, InsertedTextTakesTheGivenFormat) {
    QTextDocument doc;
    loadRtf(doc, "{\\rtf1 \\b bold\\par}");
    QTextCharFormat plain;
    plain.setFontWeight(QFont::Normal);
    // "[의견]" is 4 characters and "\r\n" becomes one paragraph break, so the returned end position
    // is 5.
    int end = insertAtStart(doc, QStringLiteral("[의견]\r\n"), plain);
    EXPECT_EQ(end, 5); // after "[의견]" and its line end
    QTextCursor c(&doc);
    // charFormat reports the character before the cursor: position 2 is inside the inserted text,
    // position 6 is the "b" of the old text.
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Normal);
    c.setPosition(6);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold); // the old text keeps its own

    // A line prefix takes the format of the line's first character.
    insertAtLineStart(doc, 1, QStringLiteral("> "));
    EXPECT_EQ(lineText(doc, 1), QStringLiteral("> bold"));
    // Position 6 now reads the ">" at 5, showing that the prefix took the bold of "bold".
    c.setPosition(6);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    // A line index past the end changes nothing.
    insertAtLineStart(doc, 7, QStringLiteral("x")); // no such line
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("[의견]\n> bold"));
}

TEST_F(EditorHelpersTest, TypingAtTheStartUsesTheDefaultFormat) {
    QTextDocument doc;
    loadRtf(doc, "{\\rtf1 \\b bold}");
    QTextCharFormat normal;
    normal.setFontWeight(QFont::Normal);
    QTextCursor c(&doc);
    c.setPosition(3);
    // The cursor is moved to the document start and given the format, so text typed there is not
    // bold.
    setStartCharFormat(c, normal);
    EXPECT_EQ(c.position(), 0);
    c.insertText(QStringLiteral("x"));
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Normal);
}

TEST_F(EditorHelpersTest, SelectionIsRestoredWithinTheDocument) {
    QTextDocument doc(QStringLiteral("hello world"));
    QTextCursor c(&doc);
    c.setPosition(8);
    c.setPosition(2, QTextCursor::KeepAnchor);
    // Saved as plain anchor and position numbers, so it outlives reloading the document.
    SavedSelection saved = saveSelection(c);
    loadRtf(doc, "{\\rtf1 hello world}");
    QTextCursor fresh(&doc);
    restoreSelection(fresh, saved);
    EXPECT_EQ(fresh.anchor(), 8);
    EXPECT_EQ(fresh.position(), 2);
    loadRtf(doc, "{\\rtf1 hey}");
    restoreSelection(fresh, saved);
    // "hey" has 3 characters, so anchor 8 is clamped to 3 while position 2 fits.
    EXPECT_EQ(fresh.anchor(), 3);
    EXPECT_EQ(fresh.position(), 2);
    // Out-of-range values clamp to 0 and to the document end, 3.
    restoreSelection(fresh, {-5, 99});
    EXPECT_EQ(fresh.anchor(), 0);
    EXPECT_EQ(fresh.position(), 3);
}

TEST_F(EditorHelpersTest, EmptyBody) {
    QTextDocument doc;
    EXPECT_TRUE(isBodyEmpty(doc));
    // A single empty paragraph still counts as empty.
    loadRtf(doc, "{\\rtf1 \\par}");
    EXPECT_TRUE(isBodyEmpty(doc));
    loadRtf(doc, "{\\rtf1 \\par\\par}"); // one line end is content
    EXPECT_FALSE(isBodyEmpty(doc));
    loadRtf(doc, "{\\rtf1 {\\pict\\pngblip 89504e47}}");
    EXPECT_FALSE(isBodyEmpty(doc));
}

TEST_F(EditorHelpersTest, SummaryLines) {
    const QString a64(64, QLatin1Char('a'));
    struct Case {
        QString text;
        QStringList summary;
    } cases[] = {
        {"첫 줄\n\n   \n둘째\t탭 뒤\n셋\n넷\n다섯", {"첫 줄", "둘째", "셋", "넷"}},
        {a64 + "b", {a64 + "..."}},
        {a64, {a64}},
        {QString(60, 'a') + "     x", {QString(60, 'a') + "..."}}, // cut, trailing spaces off, then "..."
        {"끝 공백   \n\tonly after tab", {"끝 공백"}},
        {"soft\u2028break", {"soft", "break"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        QTextDocument doc;
        QTextCursor(&doc).insertText(c.text);
        EXPECT_EQ(summaryLines(doc), c.summary) << c.text.toStdString();
    }
}

TEST_F(EditorHelpersTest, DisplayLinesCountWrappedLinesOneByOne) {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("one two three four five six seven eight nine ten\nshort\nlast"));
    doc.setTextWidth(80); // the first paragraph wraps over several display lines
    ASSERT_GT(doc.size().height(), 0); // laid out
    const int wrapped = doc.begin().layout()->lineCount();
    ASSERT_GT(wrapped, 2);
    // The wrapped display lines of the first paragraph, plus one each for "short" and "last".
    const int lines = wrapped + 2;
    qreal previous = -1;
    for (int line = 0; line < lines; ++line) {
        const qreal top = displayLineTop(doc, line);
        EXPECT_GT(top, previous) << line;
        previous = top;
        EXPECT_EQ(firstVisibleLine(doc, top), line) << line;
        // A y just below a line's top still maps to that line.
        EXPECT_EQ(firstVisibleLine(doc, top + 1), line) << line; // partly scrolled out still counts
    }
    EXPECT_EQ(displayLineTop(doc, 0), doc.documentMargin());
    EXPECT_EQ(displayLineTop(doc, lines + 5), displayLineTop(doc, lines - 1)); // beyond the end: the last
    EXPECT_EQ(firstVisibleLine(doc, 100000), lines - 1);
    EXPECT_EQ(firstVisibleLine(QTextDocument(), 0), 0);
}
