// SPDX-License-Identifier: MIT
#include "platform/cp949.h"
#include "platform/richtext/memobody.h"

#include <gtest/gtest.h>

using namespace dm::richtext;

namespace {
// One entry per paragraph, so a line separator inside a paragraph stays in its entry.
std::vector<std::string> linesOf(const RichDocument& doc) {
    std::vector<std::string> lines;
    for (const Paragraph& p : doc.paragraphs) lines.push_back(dm::cp949::utf16ToUtf8(p.text()));
    return lines;
}
const std::string kBom = "\xEF\xBB\xBF";
} // namespace

TEST(MemoBody, RtfAfterMarksAndWhiteSpaceAnythingElseIsText) {
    const std::string hangul = dm::cp949::fromUtf8("안녕\r\n둘째 줄");
    struct Case {
        const char* name;
        std::string body;
        MemoBodyFormat format;
        std::vector<std::string> lines;
    } cases[] = {
        {"rtf", "{\\rtf1 hello}", MemoBodyFormat::Rtf, {"hello"}},
        {"line break first", "\r\n{\\rtf1 hello}", MemoBodyFormat::Rtf, {"hello"}},
        {"white space first", " \t\n{\\rtf1 hello}", MemoBodyFormat::Rtf, {"hello"}},
        {"byte-order mark", kBom + "{\\rtf1 hello}", MemoBodyFormat::Rtf, {"hello"}},
        {"mark and line break", kBom + "\r\n{\\rtf1 hello}", MemoBodyFormat::Rtf, {"hello"}},
        {"cp949 text", hangul, MemoBodyFormat::Cp949Text, {"안녕", "둘째 줄"}},
        {"text with a line break first", "\r\n" + hangul, MemoBodyFormat::Cp949Text, {"", "안녕", "둘째 줄"}},
        {"utf-8 text after a mark", kBom + "한글\nx", MemoBodyFormat::Utf8Text, {"한글", "x"}},
        {"rtf not at the start", "x{\\rtf1 a}", MemoBodyFormat::Cp949Text, {"x{\\rtf1 a}"}},
        {"upper-case control word", "{\\RTF1 a}", MemoBodyFormat::Cp949Text, {"{\\RTF1 a}"}},
        {"white space only", "\r\n", MemoBodyFormat::Cp949Text, {"", ""}},
        {"empty", "", MemoBodyFormat::Cp949Text, {""}},
    };
    // readMemoBody and memoBodyFormat must choose the same format for each body.
    for (const Case& c : cases) {
        MemoBodyRead read = readMemoBody(c.body);
        EXPECT_EQ(read.format, c.format) << c.name;
        EXPECT_EQ(memoBodyFormat(c.body), c.format) << c.name;
        EXPECT_EQ(linesOf(read.document), c.lines) << c.name;
    }
    EXPECT_EQ(readMemoBody("{\\rtf1 hello}").rtfStatus, RtfStatus::Ok);
    // A cut-off RTF body is reported as Damaged but keeps the text read up to the cut.
    MemoBodyRead damaged = readMemoBody("\n{\\rtf1 cut");
    EXPECT_EQ(damaged.rtfStatus, RtfStatus::Damaged);
    EXPECT_EQ(linesOf(damaged.document), std::vector<std::string>{"cut"});
}
