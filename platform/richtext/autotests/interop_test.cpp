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
