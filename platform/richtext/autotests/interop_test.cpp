// SPDX-License-Identifier: MIT
// Our reader and writer against documents made and read by an independent word processor
// (see testdata/README.md).
#include "platform/atomicfile.h"
#include "platform/cp949.h"
#include "platform/richtext/rtfreader.h"
#include "platform/richtext/rtfwriter.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

using namespace dm::richtext;

namespace {

std::string fixture(const std::string& name) {
    std::string bytes;
    EXPECT_TRUE(dm::readWholeFile(dm::test::sourceDir() / "platform/richtext/testdata" / name, bytes)) << name;
    return bytes;
}

struct Line {
    std::string text;
    bool bullet = false;
};

// The other program's text: one line per paragraph or line break; list items as "    • item".
std::vector<Line> linesOfOtherProgram(const std::string& name) {
    std::string text = fixture(name);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        Line line{text.substr(start, end - start)};
        if (line.text.rfind("    \xE2\x80\xA2 ", 0) == 0) {
            line.text.erase(0, 8);
            line.bullet = true;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Our reading of the same document, pictures left out as the other program's text does.
std::vector<Line> linesOfOurs(const RichDocument& doc) {
    std::vector<Line> lines;
    for (const Paragraph& p : doc.paragraphs) {
        std::u16string text = p.text();
        std::erase(text, u'\uFFFC');
        size_t start = 0;
        for (;;) {
            size_t end = text.find(kLineSeparator, start);
            lines.push_back({dm::cp949::utf16ToUtf8(text.substr(start, end - start)), p.format.bullet});
            if (end == std::u16string::npos) break;
            start = end + 1;
        }
    }
    return lines;
}

void expectSameLines(const std::vector<Line>& ours, const std::vector<Line>& theirs, const std::string& what) {
    ASSERT_EQ(ours.size(), theirs.size()) << what;
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].text, theirs[i].text) << what << " line " << i;
        EXPECT_EQ(ours[i].bullet, theirs[i].bullet) << what << " line " << i;
    }
}

const Run* runWithText(const RichDocument& doc, const char* text) {
    std::u16string wanted = dm::cp949::utf8ToUtf16(text);
    for (const Paragraph& p : doc.paragraphs)
        for (const Run& run : p.runs)
            if (run.text.find(wanted) != std::u16string::npos) return &run;
    return nullptr;
}

// The document behind ours_for_lo.rtf.
RichDocument sampleDocument() {
    RichDocument doc;
    auto para = [&](ParaFormat f = {}) {
        doc.paragraphs.emplace_back();
        doc.paragraphs.back().format = f;
    };
    auto add = [&](const char* t, CharFormat f = {}) { doc.appendText(dm::cp949::utf8ToUtf16(t), f); };
    CharFormat b, i, u, red, big;
    b.bold = true;
    i.italic = true;
    u.underline = true;
    red.color = Rgb{255, 0, 0};
    big.halfPoints = 32;
    big.fontName = "돋움";
    para();
    add("한글 메모입니다. ");
    add("굵게", b);
    add(" ");
    add("기울임", i);
    add(" ");
    add("밑줄", u);
    add(" ");
    add("빨강", red);
    add(" ");
    add("크게", big);
    para();
    add("똠방각하 똠 뷁 — café 😀 {중괄호} \\역슬래시");
    ParaFormat bullet;
    bullet.bullet = true;
    bullet.leftIndent = 360;
    bullet.firstIndent = -360;
    para(bullet);
    add("하나");
    para(bullet);
    add("둘");
    ParaFormat center;
    center.align = Align::Center;
    para(center);
    add("가운데");
    para();
    add("탭\t다음\xE2\x80\xA8줄바꿈");
    return doc;
}

} // namespace

TEST(Interop, OtherProgramReadsOurBodies) {
    std::string ours = writeRtf(sampleDocument());
    ASSERT_EQ(ours, fixture("ours_for_lo.rtf")) << "the writer changed: make the fixture again";
    expectSameLines(linesOfOurs(sampleDocument()), linesOfOtherProgram("ours_for_lo.lo.txt"), "ours_for_lo");
}

TEST(Interop, WeReadWhatTheOtherProgramReads) {
    for (const char* name : {"ours_for_lo", "ours_8cc", "lo_written", "lo_written_8cc", "lo_from_html", "lo_bin_picture"}) {
        auto r = readRtf(fixture(std::string(name) + ".rtf"));
        EXPECT_EQ(r.status, RtfStatus::Ok) << name;
        expectSameLines(linesOfOurs(r.document), linesOfOtherProgram(std::string(name) + ".lo.txt"), name);
    }
}

TEST(Interop, FormattingFromTheOtherProgram) {
    auto r = readRtf(fixture("lo_written.rtf"));
    const auto* bold = runWithText(r.document, "굵게");
    const auto* italic = runWithText(r.document, "기울임");
    const auto* underline = runWithText(r.document, "밑줄");
    const auto* red = runWithText(r.document, "빨강");
    const auto* big = runWithText(r.document, "크게");
    ASSERT_TRUE(bold && italic && underline && red && big);
    EXPECT_TRUE(bold->format.bold);
    EXPECT_FALSE(italic->format.bold);
    EXPECT_TRUE(italic->format.italic);
    EXPECT_TRUE(underline->format.underline);
    EXPECT_EQ(red->format.color, (Rgb{255, 0, 0}));
    EXPECT_EQ(big->format.halfPoints, 32);
    EXPECT_EQ(bold->format.halfPoints, 20);
    EXPECT_EQ(r.document.paragraphs.at(4).format.align, Align::Center);
    EXPECT_EQ(r.document.paragraphs.at(2).format.leftIndent, 360);
}

TEST(Interop, PicturesFromTheOtherProgram) {
    // The PNG is kept, whether written in hex or as a \bin payload; its metafile twin is not.
    std::string png;
    for (const char* name : {"lo_from_html.rtf", "lo_bin_picture.rtf"}) {
        auto r = readRtf(fixture(name));
        const Paragraph& p = r.document.paragraphs.at(5);
        ASSERT_EQ(p.runs.size(), 3u) << name;
        ASSERT_TRUE(p.runs[1].picture) << name;
        const Picture& pic = *p.runs[1].picture;
        EXPECT_EQ(pic.kind, Picture::Kind::Png);
        EXPECT_EQ(pic.data.size(), 73u);
        EXPECT_EQ(pic.data.substr(0, 4), "\x89PNG");
        EXPECT_EQ(pic.widthTwips, 60);
        if (png.empty()) png = pic.data;
        EXPECT_EQ(pic.data, png) << name;
    }
}

namespace {

// The words of a text: what is left when line breaks, tabs and list bullets are only spacing
// (the other program shows table cells as lines, we show them separated by tabs).
std::vector<std::string> wordsOf(std::u16string text) {
    std::vector<std::string> words;
    std::u16string word;
    text += u' ';
    for (char16_t c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == kLineSeparator || c == u'\uFEFF' || c == u'\u2022') {
            if (!word.empty()) words.push_back(dm::cp949::utf16ToUtf8(word));
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

std::vector<std::string> lineTexts(const RichDocument& doc) {
    std::vector<std::string> lines;
    for (const Line& line : linesOfOurs(doc)) lines.push_back(line.text);
    return lines;
}

RtfReadResult readFixture(const std::string& name) {
    RtfReadResult r = readRtf(fixture(name));
    EXPECT_EQ(r.status, RtfStatus::Ok) << name;
    return r;
}

} // namespace

// Each of these documents shows one way other programs write RTF that once lost or garbled text.
TEST(OtherWriters, TextMatchesWhatTheOtherProgramReads) {
    for (const char* name : {"star_inside_group", "footnotes", "code_pages", "utf8_document", "mac_japanese",
                             "deep_nesting", "mixed_charsets"}) {
        auto r = readFixture(std::string(name) + ".rtf");
        expectSameLines(linesOfOurs(r.document), linesOfOtherProgram(std::string(name) + ".lo.txt"), name);
    }
}

TEST(OtherWriters, StarInsideAGroupDoesNotHideIt) {
    // "{\fldrslt \*\cs13 link}": the star marks nothing there, so the hyperlink's text stays.
    auto r = readFixture("star_inside_group.rtf");
    EXPECT_EQ(lineTexts(r.document), (std::vector<std::string>{"자세한 내용은 회의 페이지를 보세요.", "굵게 그리고 기울임"}));
    const auto* bold = runWithText(r.document, "굵게");
    ASSERT_TRUE(bold);
    EXPECT_TRUE(bold->format.bold);
    EXPECT_TRUE(runWithText(r.document, "회의 페이지")->format.underline);
}

TEST(OtherWriters, DestinationsAfterWhitespaceOrATextStar) {
    // "{ \fonttbl", "{*\themedata", "{ \*\datastore", "{<tab>\info": tables and data, not text.
    auto r = readFixture("destination_after_space.rtf");
    EXPECT_EQ(lineTexts(r.document), (std::vector<std::string>{"앞 빨강 뒤"}));
    const auto* red = runWithText(r.document, "빨강");
    ASSERT_TRUE(red);
    EXPECT_EQ(red->format.color, (Rgb{255, 0, 0}));
    EXPECT_EQ(red->format.fontName, "굴림");
}

TEST(OtherWriters, LineBreakBetweenBraceAndRtf) {
    auto r = readFixture("line_break_before_rtf.rtf");
    EXPECT_EQ(lineTexts(r.document), (std::vector<std::string>{"줄바꿈 뒤의 문서"}));
}

TEST(OtherWriters, NumberedListsKeepTheirLabels) {
    // Labels from "\pntext" (also before "\ls"), from "\listtext" ("a)", "가." in code page 949)
    // and, where no label group is written, from the list table (가나다 numbering, a bullet level).
    auto r = readFixture("numbered_lists.rtf");
    EXPECT_EQ(lineTexts(r.document),
              (std::vector<std::string>{"번호 목록:", "1.\t첫째", "2.\t둘째", "3.\t셋째", "a)\t세부 사항", "가.\t가 항목",
                                        "나.\t나 항목", "다.\t다 항목", "글머리", "또 글머리", "끝"}));
    std::vector<bool> bullets;
    for (const Paragraph& p : r.document.paragraphs) bullets.push_back(p.format.bullet);
    EXPECT_EQ(bullets, (std::vector<bool>{false, false, false, false, false, false, false, false, true, true, false}));
}

TEST(OtherWriters, NestedTableCellsStaySeparate) {
    // "\nestcell" separates like "\cell", "\nestrow" ends a row, "\nonesttables" is not shown as well.
    auto r = readFixture("nested_tables.rtf");
    EXPECT_EQ(lineTexts(r.document), (std::vector<std::string>{"표 앞", "바깥 1\t바깥 2\t", "안쪽 표 위", "안 A\t안 B\t",
                                                               "안 C\t안 D\t", "안쪽 표 아래\t바깥 4\t", "표 뒤"}));
    EXPECT_EQ(wordsOf(r.document.plainText()), wordsOf(dm::cp949::utf8ToUtf16(fixture("nested_tables.lo.txt"))));
}

TEST(OtherWriters, UprShowsItsUnicodeText) {
    auto r = readFixture("upr_unicode.rtf");
    EXPECT_EQ(lineTexts(r.document), (std::vector<std::string>{"한글 text and 한"}));
    EXPECT_TRUE(runWithText(r.document, "한")->format.bold == false);
    EXPECT_TRUE(r.document.paragraphs[0].runs.back().format.bold); // the second "\ud" is bold
}

TEST(OtherWriters, DeepNestingKeepsTextAndFormatting) {
    // An HTML mail turned RTF nests 3,000 groups deep: text below the tracked depth is kept, the
    // deeper groups continuing the deepest tracked group's formatting, which is restored when
    // they have all closed.
    auto r = readFixture("deep_nesting.rtf");
    const auto* bold = runWithText(r.document, "굵게");
    const auto* end = runWithText(r.document, "끝");
    ASSERT_TRUE(bold && end);
    EXPECT_TRUE(bold->format.bold);
    EXPECT_FALSE(end->format.bold);
    EXPECT_EQ(lineTexts(r.document), (std::vector<std::string>{"시작 얕은 깊은 아주 깊은 굵게 바닥 올라옴 끝"}));
}

TEST(OtherWriters, LibreOfficeDocumentKeepsAllItsText) {
    // A hyperlink, numbered lists (1. a) 가.) and a table nested in a table, saved by LibreOffice.
    auto r = readFixture("lo_document.rtf");
    std::vector<std::string> ours = wordsOf(r.document.plainText());
    EXPECT_EQ(ours, wordsOf(dm::cp949::utf8ToUtf16(fixture("lo_document.lo.txt"))));
    std::vector<std::string> lines = lineTexts(r.document);
    for (const char* line : {"1.\t첫째 안건", "a)\t세부 사항", "b)\t다른 사항", "3.\t셋째 안건", "가.\t가 항목", "안 A\t안 B\t"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    // and it stays so in a memo body
    EXPECT_EQ(wordsOf(readRtf(writeRtf(r.document)).document.plainText()), ours);
}

TEST(OtherWriters, WriterKeepsEachFontsCharacterSet) {
    // Arial CE, Times New Roman Greek, Arial Cyr keep their sets, so a reader that trusts a face's
    // name or set decodes them; characters outside a face's code page go as "\uN?".
    auto r = readFixture("mixed_charsets.rtf");
    std::string ours = writeRtf(r.document);
    ASSERT_EQ(ours, fixture("ours_mixed_charsets.rtf")) << "the writer changed: make the fixture again";
    expectSameLines(linesOfOurs(r.document), linesOfOtherProgram("ours_mixed_charsets.lo.txt"), "ours_mixed_charsets");
    for (const char* part : {"{\\f1\\fnil\\fcharset238 Arial CE;}", "\\f1\\'a3\\'f3d\\'9f, \\'b3\\par",   // Łódź, ł
                             "{\\f2\\fnil\\fcharset161 Times New Roman Greek;}", "\\f2\\'e1\\'e2\\'e3 \\'d9", // αβγ Ω
                             "mixed \\u322? and \\u-10916?",                                           // ł, 한 in Arial
                             "\\f0\\fs20\\'c7\\'d1\\'b1\\'db "})                                        // Korean stays CP949
        EXPECT_NE(ours.find(part), std::string::npos) << part;
    EXPECT_EQ(readRtf(ours).document.plainText(), r.document.plainText());
}
