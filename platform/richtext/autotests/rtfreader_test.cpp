// SPDX-License-Identifier: MIT
#include "platform/cp949.h"
#include "platform/richtext/rtfreader.h"
#include "platform/richtext/rtfwriter.h"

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
        {"x\\'c7\r\n\\'d1y\r\nz", "x한yz"},              // ... also inside a run of text and escapes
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
        // "\*" marks a destination only right after "{" (whitespace or a text "*" may come between)
        {"a{\\*\\cs13 x}b", "ab"},
        {"a{\\* \\cs13 x}b", "ab"},
        {"a{*\\unknown x}b", "ab"},
        {"a{\\b \\*\\cs13 x}b", "axb"},
        {"a{\\b x\\*\\cs13 y}b", "axyb"},
        {"a{*}b{\\*}c", "a*bc"},
        {"a{ }b{ \\b x}c", "a b xc"},
        {"a{ * x}b", "a * xb"},
        {"a{ \\info{\\title t}}b", "ab"},
        {"a\\chftn b\\chftn{\\footnote\\chftn  note}", "a1b2"},
        {"{\\upr{x}{\\*\\ud{\\u54620 }}}{\\upr{y}}z", "한z"},
        {"a\\nestcell b\\nestcell{\\*\\nesttableprops\\nestrow}{\\nonesttables\\par}c", "a\tb\t\nc"},
    };
    for (const auto& c : cases) {
        auto r = readRtf(richEdit(c.body));
        EXPECT_EQ(r.status, RtfStatus::Ok) << c.body;
        EXPECT_EQ(utf8(r.document), c.text) << c.body;
    }
}

TEST(RtfReader, LongRunsOfEscapedBytes) {
    // Runs longer than any buffer on the way, with a character split at odd offsets.
    for (size_t count : {1u, 63u, 64u, 65u, 127u, 128u, 129u, 1000u}) {
        std::string body = "a", text = "a";
        for (size_t i = 0; i < count; ++i) {
            body += i % 3 == 1 ? "\\'c7\\'d1" : "\\'b0\\'a1 ";
            text += i % 3 == 1 ? "한" : "가 ";
        }
        auto r = readRtf(richEdit(body + "\\b z"));
        EXPECT_EQ(r.status, RtfStatus::Ok) << count;
        EXPECT_EQ(utf8(r.document), text + "z") << count;
        ASSERT_EQ(r.document.paragraphs[0].runs.size(), 2u) << count;
        EXPECT_TRUE(r.document.paragraphs[0].runs[1].format.bold) << count;
        // ... and written back the same, in one buffer after another.
        EXPECT_EQ(utf8(readRtf(writeRtf(r.document)).document), text + "z") << count;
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

TEST(RtfReader, CodePagesOfTheDocument) {
    struct Case {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"{\\rtf1\\ansi\\ansicpg28592 \\'b3}", "ł"},                          // ISO 8859-2
        {"{\\rtf1\\ansi\\ansicpg20866 \\'c1}", "а"},                          // KOI8-R
        {"{\\rtf1\\ansi\\ansicpg50220 \\'1b$B0!\\'1b(B}", "亜"},              // stateful: escapes are ASCII
        {"{\\rtf1\\ansi\\ansicpg65001 \\'ed\\'95\\'9c\\'ed\\'95 x}", "한\xEF\xBF\xBD x"}, // UTF-8, one cut short
        {"{\\rtf1\\ansi\\ansicpg1258 Vi\\'ea\\'f2t}", "Vi\xE1\xBB\x87t"},   // tone joined, last letter kept
        {"{\\rtf1\\ansi\\ansicpg12345 caf\\'e9}", "café"},                    // unknown: read as 1252
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset79 X;}}\\f0\\'c7\\'d1}", "한"},    // Mac Korean
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset77 X;}}\\f0\\'8e}", "é"},           // Mac Roman
    };
    for (const auto& c : cases) EXPECT_EQ(utf8(readRtf(c.rtf).document), c.text) << c.rtf;
    // The face keeps the set it was named with, also when only "\cpg" names it.
    auto r = readRtf("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset238 A;}{\\f1\\cpg1251 B;}{\\f2 C;}}\\f0 a\\f1 b\\f2 c}");
    const auto& runs = r.document.paragraphs.at(0).runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].format.fontCharset, 238);
    EXPECT_EQ(runs[1].format.fontCharset, 204);
    EXPECT_EQ(runs[2].format.fontCharset, -1);
}

namespace {

// A document with one list of the given levels ("\levelnfcN\levelstartatN..." each) and a
// paragraph per entry of `items` ("\ilvlN" and its text).
std::string listDocument(const std::vector<std::string>& levels, const std::vector<std::string>& items) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fcharset129 X;}}{\\*\\listtable{\\list";
    for (const std::string& level : levels) rtf += "{\\listlevel" + level + "}";
    rtf += "\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}\\f0 ";
    for (const std::string& item : items) rtf += "\\pard\\ls1" + item + "\\par ";
    return rtf + "}";
}

std::vector<std::string> paragraphTexts(const RichDocument& doc) {
    std::vector<std::string> out;
    for (const auto& p : doc.paragraphs) out.push_back((p.format.bullet ? "* " : "") + dm::cp949::utf16ToUtf8(p.text()));
    return out;
}

} // namespace

TEST(RtfReader, ListTableNumbers) {
    struct Case {
        std::string level;
        std::vector<std::string> labels; // of three paragraphs
    } cases[] = {
        {"\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}", {"1.\t", "2.\t", "3.\t"}},
        {"\\levelnfc1\\levelstartat3{\\leveltext\\'02\\'00.;}", {"III.\t", "IV.\t", "V.\t"}},
        {"\\levelnfc2\\levelstartat8{\\leveltext\\'03(\\'00);}", {"(viii)\t", "(ix)\t", "(x)\t"}},
        {"\\levelnfc3\\levelstartat25{\\leveltext\\'02\\'00.;}", {"Y.\t", "Z.\t", "AA.\t"}},
        {"\\levelnfc4\\levelfollow1{\\leveltext\\'02\\'00);}", {"a) ", "b) ", "c) "}},
        {"\\levelnfc24\\levelstartat13\\levelfollow2{\\leveltext\\'02\\'00.;}", {"파.", "하.", "가."}},
        {"\\levelnfc25{\\leveltext\\'01\\'00;}", {"ㄱ\t", "ㄴ\t", "ㄷ\t"}},
        {"\\levelnfc18\\levelstartat19{\\leveltext\\'01\\'00;}", {"⑲\t", "⑳\t", "21\t"}},
        {"\\levelnfc22\\levelstartat9{\\leveltext\\'02\\'00.;}", {"09.\t", "10.\t", "11.\t"}},
        {"\\levelnfc0{\\leveltext\\'03\\'b0\\'a1 \\'00;}", {"가 1\t", "가 2\t", "가 3\t"}}, // CP949 in the shape; the length counts characters
        {"\\levelnfc23{\\leveltext\\'01\\u8226 ?;}", {"* ", "* ", "* "}},
        {"\\levelnfc255{\\leveltext\\'00;}", {"", "", ""}},
        {"{\\leveltext\\'04\\'00\\'19\\u-10179?.;}", {"1\uFFFD.\t", "2\uFFFD.\t", "3\uFFFD.\t"}}, // text like any other
    };
    for (const auto& c : cases) {
        auto r = readRtf(listDocument({c.level}, {"x", "x", "x"}));
        ASSERT_EQ(r.document.paragraphs.size(), 3u) << c.level;
        for (size_t i = 0; i < 3; ++i) {
            std::string want = c.labels[i] == "* " ? "* x" : c.labels[i] + "x";
            EXPECT_EQ(paragraphTexts(r.document)[i], want) << c.level;
        }
    }
    // Deeper levels count again under each new upper item and may show the upper numbers.
    auto r = readRtf(listDocument({"{\\leveltext\\'02\\'00.;}", "\\levelnfc4{\\leveltext\\'04\\'00.\\'01.;}"},
                                  {"\\ilvl0 a", "\\ilvl1 b", "\\ilvl1 c", "\\ilvl0 d", "\\ilvl1 e", "\\ilvl7 f"}));
    EXPECT_EQ(paragraphTexts(r.document),
              (std::vector<std::string>{"1.\ta", "1.a.\tb", "1.b.\tc", "2.\td", "2.a.\te", "2.b.\tf"}));
    // A label group wins over the table; "\ls" of a list no table describes is a bullet list.
    r = readRtf(listDocument({"\\levelnfc23"}, {"{\\listtext 7.\\tab}x", "{\\listtext o\\tab}y"}));
    EXPECT_EQ(paragraphTexts(r.document), (std::vector<std::string>{"7.\tx", "* y"}));
    EXPECT_EQ(paragraphTexts(readRtf("{\\rtf1 \\pard\\ls3 x\\par}").document), (std::vector<std::string>{"* x"}));
    // A hostile shape (a long text, placeholders of every level) gives a short label.
    std::string shape = "{\\leveltext\\'ff" + std::string(300, 'w');
    for (int i = 0; i < 40; ++i) shape += "\\'00\\'08";
    r = readRtf(listDocument({"\\levelnfc3\\levelstartat2000000000" + shape + ";}"}, {"x", "x"}));
    for (const auto& p : r.document.paragraphs) EXPECT_LE(p.text().size(), 66u);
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
    // Whitespace between "{" and "\rtf" is allowed.
    EXPECT_EQ(utf8(readRtf("{\r\n \t\\rtf1 a}").document), "a");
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

TEST(RtfReader, DeepNesting) {
    // Far beyond the tracked depth the text is still read; the input itself is sound.
    std::string deep = "{\\rtf1 a" + std::string(100000, '{') + "\\b deep" + std::string(100000, '}') + "b}";
    auto r = readRtf(deep);
    EXPECT_EQ(r.status, RtfStatus::Ok);
    EXPECT_EQ(utf8(r.document), "adeepb");
    EXPECT_FALSE(r.document.paragraphs[0].runs.back().format.bold);
    // Destinations deep down are still destinations.
    std::string skipped = "{\\rtf1 a" + std::string(1000, '{') + "{\\*\\htmltag <p>}{\\fonttbl{\\f9 F;}}x" +
                          std::string(1000, '}') + "\\f9 b}";
    r = readRtf(skipped);
    EXPECT_EQ(utf8(r.document), "axb");
    EXPECT_EQ(r.document.paragraphs[0].runs.back().format.fontName, "F");
    EXPECT_EQ(readRtf("{\\rtf1 a" + std::string(1000, '{') + "b").status, RtfStatus::Damaged);
}

TEST(RtfReader, NotRtf) {
    for (const char* input : {"", "hello", " {\\rtf1 x}", "{\\rt", "{ x\\rtf1}", "{\n"}) {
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
