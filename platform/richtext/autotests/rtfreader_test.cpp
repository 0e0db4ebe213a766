// SPDX-License-Identifier: MIT
#include "platform/cp949.h"
#include "platform/richtext/rtfreader.h"

#include <gtest/gtest.h>

using namespace dm::richtext;

namespace {

std::string utf8(const RichDocument& doc) { return dm::cp949::utf16ToUtf8(doc.plainText()); }

// A body as the rich edit control of a Korean desktop writes it, around `body`.
std::string richEdit(const std::string& body) {
    return "{\\rtf1\\ansi\\ansicpg949\\deff0\\deflang1033\\deflangfe1042{\\fonttbl{\\f0\\fnil\\fcharset129 "
           "\\'b1\\'bc\\'b8\\'b2;}{\\f1\\fnil\\fcharset0 Arial;}{\\f2\\fnil\\fcharset128 MS Gothic;}}\r\n"
           "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
           "\\viewkind4\\uc1\\pard\\lang1042\\f0\\fs20 " +
           body + "\\par\r\n}\r\n";
}

} // namespace

TEST(RtfReader, RichEditBodyWithKoreanText) {
    auto r = readRtf(richEdit("\\'c7\\'d1\\'b1\\'db abc"));
    ASSERT_EQ(r.status, RtfStatus::Ok);
    ASSERT_EQ(r.document.paragraphs.size(), 1u);
    const auto& runs = r.document.paragraphs[0].runs;
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(utf8(r.document), "한글 abc");
    EXPECT_EQ(runs[0].format.fontName, "굴림"); // the face name itself is CP949 bytes
    EXPECT_EQ(runs[0].format.halfPoints, 20);
}

TEST(RtfReader, TextDecoding) {
    struct Case {
        const char* body;
        const char* text;
    } cases[] = {
        {"\\'8c\\'63", "똠"},                        // extended syllable, both bytes escaped
        {"\\'8cc", "똠"},                            // raw ASCII trail byte after an escaped lead
        {"\\'8c\r\nc", "똠"},                        // line ends between them are not text
        {"\\u54620?x", "한x"},                       // \uc1: one fallback character skipped
        {"\\u-10916?", "한"},                        // signed form of the same character
        {"\\uc2\\u54620\\'c7\\'d1x", "한x"},         // \uc2: two escaped bytes skipped
        {"\\uc0\\u54620 x", "한x"},                  // \uc0: nothing skipped
        {"{\\uc2\\u54620}x", "한x"},                 // a brace ends the skip
        {"\\u54620\\bin2 ab c", "한 c"},             // a \bin payload counts as one unit
        {"\\u-10179?\\u-8704?", "\xF0\x9F\x98\x80"}, // surrogate pair
        {"\\u56832?a", "\xEF\xBF\xBD" "a"},          // lone low surrogate
        {"\\u55357?a", "\xEF\xBF\xBD" "a"},          // lone high surrogate
        {"a\\u b", "ab"},                            // \u without a number is ignored
        {"a\\u1?b", "ab"},                          // control characters are not text
        {"\\{\\}\\\\", "{}\\"},
        {"a\\tab b\\line c", "a\tb\xE2\x80\xA8" "c"},
        {"\\'c7\\'d1\\'c7", "한\xEF\xBF\xBD"},                 // half a character ends the run
        {"\\f1 caf\\'e9", "café"},                            // \fcharset0: code page 1252
        {"\\f2 \\'82\\'a0", "あ"},                            // \fcharset128: code page 932
        {"\\f1\\'e9\\f0\\'c7\\'d1", "é한"},                  // each run in its own font's code page
        {"a{\\pict\\wmetafile8\\picw10 0102ff}b", "ab"},      // pictures we do not keep
        {"a{\\object\\objemb{\\*\\objdata 0102}{\\result x}}b", "ab"},
        {"a{\\*\\unknowndest text}b", "ab"},
        {"a{\\*\\x \\bin5 }}}}}}b", "ab"},                    // \bin payload inside a skipped group
        {"a\\unknownword b", "ab"},
        {"a\\v hidden\\tab\\v0 b{\\v c}d\\v e\\plain f", "abdf"}, // hidden text is not content
        {"a{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}", "alink"},
        {"\\ldblquote x\\rdblquote \\~\\emdash", "\xE2\x80\x9Cx\xE2\x80\x9D\xC2\xA0\xE2\x80\x94"},
    };
    for (const auto& c : cases) {
        auto r = readRtf(richEdit(c.body));
        EXPECT_EQ(r.status, RtfStatus::Ok) << c.body;
        EXPECT_EQ(utf8(r.document), c.text) << c.body;
    }
}

TEST(RtfReader, CodePageFromFontOrDocument) {
    // \cpg wins over \fcharset; a font without either takes \ansicpg.
    auto r = readRtf("{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fcharset0\\cpg936 X;}{\\f1 Y;}}"
                     "\\f0\\'c4\\'e3\\f1\\'c7\\'d1}");
    EXPECT_EQ(utf8(r.document), "你한");
    // \fcharset2 in the Symbol face: its letters are Greek; in other symbol faces, U+F0xx.
    r = readRtf("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset2 Symbol;}{\\f1\\fcharset2 Wingdings;}}\\f0 ab\\'b7\\f1 (\\'e8}");
    EXPECT_EQ(utf8(r.document), "αβ•\uF028\uF0E8");
}

TEST(RtfReader, CharacterFormatting) {
    auto r = readRtf(richEdit("n\\b b\\b0\\i i\\i0\\ul u\\ulnone\\strike s\\strike0\\fs32 big\\fs20"
                              "\\cf1 red\\cf0\\highlight2 hl\\highlight0{\\b grp}x\\b\\i\\plain p"));
    ASSERT_EQ(r.status, RtfStatus::Ok);
    std::map<std::string, CharFormat> byText;
    for (const auto& run : r.document.paragraphs[0].runs) byText[dm::cp949::utf16ToUtf8(run.text)] = run.format;
    EXPECT_TRUE(byText["b"].bold);
    EXPECT_TRUE(byText["i"].italic);
    EXPECT_TRUE(byText["u"].underline);
    EXPECT_TRUE(byText["s"].strike);
    EXPECT_EQ(byText["big"].halfPoints, 32);
    EXPECT_EQ(byText["red"].color, (Rgb{255, 0, 0}));
    EXPECT_EQ(byText["hl"].highlight, (Rgb{0, 0, 255}));
    EXPECT_TRUE(byText["grp"].bold);
    EXPECT_FALSE(byText["x"].bold); // the group's formatting ended with it
    CharFormat plain = byText["p"];
    EXPECT_FALSE(plain.bold || plain.italic || plain.color.has_value());
    EXPECT_EQ(plain.halfPoints, 24);
    EXPECT_EQ(plain.fontName, "굴림"); // \plain returns to \deff
    CharFormat normal = byText["n"];
    EXPECT_FALSE(normal.bold || normal.italic || normal.underline || normal.strike);
    EXPECT_FALSE(normal.color || normal.highlight);
}

TEST(RtfReader, ParagraphsAndBullets) {
    auto r = readRtf(richEdit("\\qc\\li720\\ri360\\fi-240\\sb100\\sa200\\sl-300\\slmult0 one\\par\r\n"
                              "\\pard{\\pntext\\f3\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf3\\pnindent0{\\pntxtb\\'b7}}"
                              "\\fi-360\\li360 item1\\par\r\n{\\pntext\\f3\\'b7\\tab}item2\\par\r\n"
                              "\\pard\\qr three\\line more\\par\r\n\\pard\\qj"));
    ASSERT_EQ(r.status, RtfStatus::Ok);
    const auto& ps = r.document.paragraphs;
    ASSERT_EQ(ps.size(), 5u); // the closing "\par" of richEdit() ends the fifth, empty one
    EXPECT_EQ(ps[0].format.align, Align::Center);
    EXPECT_EQ(ps[0].format.leftIndent, 720);
    EXPECT_EQ(ps[0].format.rightIndent, 360);
    EXPECT_EQ(ps[0].format.firstIndent, -240);
    EXPECT_EQ(ps[0].format.spaceBefore, 100);
    EXPECT_EQ(ps[0].format.spaceAfter, 200);
    EXPECT_EQ(ps[0].format.lineSpacing, -300);
    for (int i : {1, 2}) {
        EXPECT_TRUE(ps[i].format.bullet) << i;
        EXPECT_EQ(ps[i].format.leftIndent, 360);
        EXPECT_EQ(ps[i].format.firstIndent, -360);
        EXPECT_EQ(ps[i].format.align, Align::Left);
    }
    EXPECT_EQ(dm::cp949::utf16ToUtf8(ps[1].text()), "item1"); // the bullet's own text is not content
    EXPECT_EQ(dm::cp949::utf16ToUtf8(ps[2].text()), "item2");
    EXPECT_FALSE(ps[3].format.bullet);
    EXPECT_EQ(ps[3].format.align, Align::Right);
    EXPECT_EQ(dm::cp949::utf16ToUtf8(ps[3].text()), "three\u2028more");
    EXPECT_EQ(ps[4].runs.size(), 0u);
    EXPECT_EQ(ps[4].format.align, Align::Justify);
}

TEST(RtfReader, TrailingParagraphMark) {
    // "\par" ends a paragraph; only text after the last one opens another.
    struct Case {
        const char* rtf;
        size_t paragraphs;
    } cases[] = {
        {"{\\rtf1 a\\par}", 1}, {"{\\rtf1 a\\par b}", 2}, {"{\\rtf1 a}", 1},
        {"{\\rtf1 \\par}", 1},  {"{\\rtf1 a\\par\\par}", 2}, {"{\\rtf1 }", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(readRtf(c.rtf).document.paragraphs.size(), c.paragraphs) << c.rtf;
}

TEST(RtfReader, PngPictureIsKept) {
    auto r = readRtf("{\\rtf1 a{\\*\\shppict{\\pict{\\*\\picprop x}\\pngblip\\picwgoal300\\pichgoal150 "
                     "89504e47\r\n0d0a}}{\\nonshppict{\\pict\\wmetafile8 00}}b{\\pict\\jpegblip\\bin3 \xff\xd8\x01}}");
    ASSERT_EQ(r.status, RtfStatus::Ok);
    const auto& runs = r.document.paragraphs[0].runs;
    ASSERT_EQ(runs.size(), 4u);
    ASSERT_TRUE(runs[1].picture);
    EXPECT_EQ(runs[1].picture->data, std::string("\x89PNG\r\n", 6));
    EXPECT_EQ(runs[1].picture->widthTwips, 300);
    EXPECT_EQ(runs[1].picture->heightTwips, 150);
    ASSERT_TRUE(runs[3].picture);
    EXPECT_EQ(runs[3].picture->kind, Picture::Kind::Jpeg);
    EXPECT_EQ(runs[3].picture->data, "\xff\xd8\x01");
    EXPECT_EQ(utf8(r.document), "a\xEF\xBF\xBC" "b\xEF\xBF\xBC");
}

TEST(RtfReader, NotRtf) {
    for (const char* input : {"", "hello", " {\\rtf1 x}", "{\\rt"}) {
        auto r = readRtf(input);
        EXPECT_EQ(r.status, RtfStatus::NotRtf) << input;
        EXPECT_EQ(r.document.paragraphs.size(), 1u);
        EXPECT_TRUE(r.document.paragraphs[0].runs.empty());
    }
}

TEST(RtfReader, DamagedInputKeepsTheRest) {
    std::string fonts = "{\\rtf1{\\fonttbl";
    for (int i = 0; i < 1000; ++i) fonts += "{\\f" + std::to_string(i) + "\\fcharset129 F" + std::to_string(i) + ";}";
    fonts += "}\\f999 ok}";
    struct Case {
        std::string rtf;
        const char* text;
    } cases[] = {
        {"{\\rtf1 a{\\b b", "ab"},                     // unbalanced: never closed
        {"{\\rtf1 a\\'c", "a"},                        // truncated escape at the end
        {"{\\rtf1 a\\'zzb}", "azzb"},                  // not an escape: dropped, text goes on
        {"{\\rtf1 a\\", "a"},                          // lone backslash at the end
        {"{\\rtf1 a\\bin99999999 xyz}", "a"},          // \bin longer than the input
        {"{\\rtf1 a\\" + std::string(40, 'x') + " b}", "ab"}, // over-long control word
        {"{\\rtf1 a\\u", "a"},
    };
    for (const auto& c : cases) {
        auto r = readRtf(c.rtf);
        EXPECT_EQ(r.status, RtfStatus::Damaged) << c.rtf.substr(0, 60);
        EXPECT_EQ(utf8(r.document), c.text) << c.rtf.substr(0, 60);
    }
    auto r = readRtf(fonts);
    EXPECT_EQ(r.status, RtfStatus::Ok);
    EXPECT_EQ(r.document.paragraphs[0].runs.at(0).format.fontName, "F999");
    // A high surrogate still waiting when the document closes.
    EXPECT_EQ(utf8(readRtf("{\\rtf1 a\\u55357?}").document), "a\xEF\xBF\xBD");
    // Text after the document's closing brace is not part of it.
    EXPECT_EQ(utf8(readRtf("{\\rtf1 a}b{c}").document), "a");
}
