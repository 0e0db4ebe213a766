// SPDX-License-Identifier: MIT
#include "platform/cp949.h"
#include "platform/richtext/plaintext.h"

#include <gtest/gtest.h>

using namespace dm::richtext;

// bodyFormatForPath picks Rtf only when the last extension of the last path part is rtf or doc, in
// any letter case. "x.rtf.txt" is plain because only the final extension counts. "dir.rtf/memo" is
// plain because a dot in a directory does not count. "docx" is plain because it is not "doc".
TEST(PlainText, FormatFollowsTheExtension) {
    struct Case {
        const char* path;
        BodyFormat format;
    } cases[] = {
        {"memo.rtf", BodyFormat::Rtf},       {"MEMO.RTF", BodyFormat::Rtf},   {"a/b.Doc", BodyFormat::Rtf},
        {"memo.txt", BodyFormat::PlainText}, {"memo", BodyFormat::PlainText}, {"x.rtf.txt", BodyFormat::PlainText},
        {"dir.rtf/memo", BodyFormat::PlainText}, {"memo.docx", BodyFormat::PlainText},
    };
    for (const auto& c : cases) EXPECT_EQ(bodyFormatForPath(c.path), c.format) << c.path;
}

// withBodyExtension adds the chosen format's extension only when the name has none of its own. A
// trailing dot is reused, so "memo." becomes "memo.rtf". Dots in "v1.2" or in a directory are not
// an extension. An .RTF, .txt or .doc the user typed is kept even when it disagrees with the
// chosen format.
TEST(PlainText, ExportNameTakesTheChosenTypesExtension) {
    struct Case {
        const char* typed;
        BodyFormat chosen;
        const char* path;
    } cases[] = {
        {"/home/u/memo", BodyFormat::Rtf, "/home/u/memo.rtf"},
        {"/home/u/memo", BodyFormat::PlainText, "/home/u/memo.txt"},
        {"/home/u/memo.", BodyFormat::Rtf, "/home/u/memo.rtf"},
        {"/home/u/v1.2", BodyFormat::Rtf, "/home/u/v1.2.rtf"},
        {"/home/u/a.b/memo", BodyFormat::PlainText, "/home/u/a.b/memo.txt"},
        {"/home/u/memo.RTF", BodyFormat::PlainText, "/home/u/memo.RTF"}, // typed on purpose
        {"/home/u/memo.txt", BodyFormat::Rtf, "/home/u/memo.txt"},
        {"/home/u/memo.doc", BodyFormat::PlainText, "/home/u/memo.doc"},
    };
    for (const auto& c : cases) EXPECT_EQ(withBodyExtension(c.typed, c.chosen), c.path) << c.typed;
}

// readPlainText starts a new paragraph at CRLF, LF or a lone CR alike. Empty input still gives one
// empty paragraph.
TEST(PlainText, ReadsEveryLineEnd) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"\xc7\xd1\r\nb", {"한", "b"}},
        {"a\nb\rc\r\n", {"a", "b", "c", ""}}, // a final line end leaves an empty last line
        {"", {""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\x8c\x63\tx\x01y", {"똠\txy"}}, // control characters other than tab are dropped
    };
    for (const auto& c : cases) {
        RichDocument doc = readPlainText(c.bytes);
        // Asserting the count first keeps the loop below from indexing past the paragraphs that
        // were read.
        ASSERT_EQ(doc.paragraphs.size(), c.lines.size()) << c.bytes;
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(dm::cp949::utf16ToUtf8(doc.paragraphs[i].text()), c.lines[i]) << c.bytes;
    }
}

// writePlainText puts CRLF between paragraphs but not after the last, and the U+2028 line break
// also becomes CRLF. A character outside code page 949 becomes "?", and the picture run adds no
// bytes. So "last" closes the output.
TEST(PlainText, WritesCp949WithCrLf) {
    RichDocument doc = readPlainText("\xc7\xd1\xb1\xdb\r\n\r\nlast");
    // The first line is not empty, so readPlainText gives paragraph 0 a run whose text can be
    // extended here.
    doc.paragraphs[0].runs[0].text += u"\u2028é"; // a line break inside; a character beyond code page 949
    dm::richtext::Run pic;
    // A run holding a default Picture and no text.
    pic.picture = Picture();
    doc.paragraphs[2].runs.push_back(pic);
    EXPECT_EQ(writePlainText(doc), "\xc7\xd1\xb1\xdb\r\n?\r\n\r\nlast");
}
