// SPDX-License-Identifier: MIT
#include "platform/cp949.h"
#include "platform/richtext/rtfreader.h"
#include "platform/richtext/rtfwriter.h"

#include <gtest/gtest.h>

using namespace dm::richtext;

namespace {

// Each string gets its own new paragraph before appendText adds the text with a default
// CharFormat, so appendText lands in that paragraph. An empty string still leaves a paragraph,
// which writes as a bare "\par".
RichDocument textDocument(const std::vector<std::string>& paragraphs) {
    RichDocument doc;
    for (const auto& p : paragraphs) {
        doc.paragraphs.emplace_back();
        doc.appendText(dm::cp949::utf8ToUtf16(p), CharFormat());
    }
    return doc;
}

} // namespace

// The writer's exact output: a header fixed at code page 949, a font table whose only face is f0
// with set 129 and a name in CP949 escapes, and "\fs20" as the default size. Each paragraph ends
// with "\par\r\n". The "\fs20" needs no space when an escape follows it.
TEST(RtfWriter, StreamsLikeTheRichEditControl) {
    std::string rtf = writeRtf(textDocument({"한글 abc", ""}));
    EXPECT_EQ(rtf,
              "{\\rtf1\\ansi\\ansicpg949\\deff0\\deflang1033\\deflangfe1042{\\fonttbl{\\f0\\fnil\\fcharset129 "
              "\\'b1\\'bc\\'b8\\'b2;}}\r\n"
              "\\viewkind4\\uc1\\pard\\lang1042\\f0\\fs20\\'c7\\'d1\\'b1\\'db abc\\par\r\n"
              "\\par\r\n"
              "}\r\n");
    // An empty body is one empty paragraph.
    EXPECT_EQ(writeRtf(RichDocument()), "{\\rtf1\\ansi\\ansicpg949\\deff0\\deflang1033\\deflangfe1042{\\fonttbl"
                                        "{\\f0\\fnil\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}}\r\n"
                                        "\\viewkind4\\uc1\\pard\\lang1042\\f0\\fs20\\par\r\n}\r\n");
}

// Each case checks the body bytes between "\fs20" and "\par" and then reads them back. Values
// above 32767 are written as signed 16-bit numbers: U+1F600 is the surrogates 55357 and 56832,
// minus 65536 gives -10179 and -8704. U+FFFD (65533) likewise gives -3, and U+FFFC gives -4.
TEST(RtfWriter, TextEncoding) {
    struct Case {
        const char* text;
        const char* rtf; // what stands for it in the body
    } cases[] = {
        {"똠", "\\'8c\\'63"},                          // extended syllable stays in code page 949
        {"café", "caf\\u233?"},                         // beyond code page 949: \uN and one fallback
        {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},    // outside the BMP: signed surrogate halves
        {"\xEA\xB0\x80\xEF\xBF\xBD", "\\'b0\\'a1\\u-3?"},
        {"{a}\\b", "\\{a\\}\\\\b"},
        {"a\tb\xE2\x80\xA8" "c", "a\\tab b\\line c"},
        {" lead", " lead"},                             // after the delimiter space
        {"a\xEF\xBF\xBC" "b", "a\\u-4?b"},                // a stray object mark is a character like any other
    };
    for (const auto& c : cases) {
        std::string rtf = writeRtf(textDocument({c.text}));
        // A control word before literal text takes a delimiting space.
        std::string expected = std::string("\\fs20") + (c.rtf[0] == '\\' ? "" : " ") + c.rtf + "\\par";
        EXPECT_NE(rtf.find(expected), std::string::npos) << c.text << "\n" << rtf;
        // The comparison is in UTF-16, so it also catches a lost or doubled surrogate half.
        EXPECT_EQ(readRtf(rtf).document.plainText(), dm::cp949::utf8ToUtf16(c.text)) << c.text;
    }
}

// Four kinds of paragraph are built: centered with mixed runs, justified with indents and multiple
// line spacing, two bullet items, and right aligned. The test checks the font, color and bullet
// markup in the output, then reads it back and compares every paragraph and run format.
TEST(RtfWriter, FormattingSurvivesOurReader) {
    RichDocument doc;
    auto add = [&doc](const char* text, CharFormat f) { doc.appendText(dm::cp949::utf8ToUtf16(text), f); };
    doc.paragraphs.emplace_back();
    doc.paragraphs.back().format.align = Align::Center;
    CharFormat plain;
    plain.halfPoints = 20;
    CharFormat bold = plain;
    bold.bold = true;
    CharFormat fancy;
    fancy.fontName = "Arial";
    fancy.halfPoints = 36;
    fancy.italic = fancy.underline = fancy.strike = true;
    fancy.color = Rgb{255, 0, 0};
    fancy.highlight = Rgb{0, 255, 0};
    // dotum reuses fancy's red, so the color table expected below holds just two colors: red once,
    // then the green highlight.
    CharFormat dotum = plain;
    dotum.fontName = "돋움";
    dotum.color = Rgb{255, 0, 0};
    add("가운데 ", plain);
    add("굵게", bold);
    add("모양", fancy);
    add("돋움", dotum);
    doc.paragraphs.emplace_back();
    ParaFormat& indented = doc.paragraphs.back().format;
    indented.align = Align::Justify;
    indented.leftIndent = 720;
    indented.firstIndent = -240;
    indented.rightIndent = 100;
    indented.spaceBefore = 60;
    indented.spaceAfter = 120;
    indented.lineSpacing = 360;
    indented.lineMultiple = true;
    add("들여쓰기", plain);
    for (const char* item : {"하나", "둘"}) {
        doc.paragraphs.emplace_back();
        doc.paragraphs.back().format.bullet = true;
        doc.paragraphs.back().format.leftIndent = 360;
        doc.paragraphs.back().format.firstIndent = -360;
        add(item, plain);
    }
    doc.paragraphs.emplace_back();
    doc.paragraphs.back().format.align = Align::Right;
    add("끝", plain);

    std::string rtf = writeRtf(doc);
    // The faces are numbered in order of first use after the default f0: Arial is f1 and 돋움 is f2,
    // whose name goes out as CP949 escapes under set 129.
    EXPECT_NE(rtf.find("{\\f2\\fnil\\fcharset129 \\'b5\\'b8\\'bf\\'f2;}"), std::string::npos) << rtf;
    // The bullet paragraphs add a Symbol face as f3 for the bullet sign.
    EXPECT_NE(rtf.find("{\\f3\\fnil\\fcharset2 Symbol;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green255\\blue0;}"), std::string::npos) << rtf;
    // This is the same bullet markup the reader test reads back as bullet paragraphs.
    EXPECT_NE(rtf.find("\\pard{\\pntext\\f3\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf3\\pnindent0{\\pntxtb\\'b7}}"), std::string::npos) << rtf;

    auto back = readRtf(rtf);
    ASSERT_EQ(back.status, RtfStatus::Ok);
    ASSERT_EQ(back.document.paragraphs.size(), doc.paragraphs.size());
    for (size_t i = 0; i < doc.paragraphs.size(); ++i) {
        const Paragraph& want = doc.paragraphs[i];
        const Paragraph& got = back.document.paragraphs[i];
        EXPECT_EQ(got.format, want.format) << "paragraph " << i;
        ASSERT_EQ(got.runs.size(), want.runs.size()) << "paragraph " << i;
        for (size_t k = 0; k < want.runs.size(); ++k) {
            EXPECT_EQ(got.runs[k].text, want.runs[k].text);
            CharFormat expected = want.runs[k].format;
            // The reader fills in the header's default face for a run written without a font name,
            // so the expected format is adjusted to match.
            if (expected.fontName.empty()) expected.fontName = "굴림";
            if (expected.fontCharset < 0) expected.fontCharset = 129; // our faces are written Korean
            EXPECT_EQ(got.runs[k].format, expected) << "paragraph " << i << " run " << k;
        }
    }
}

// With objects enabled, a PNG run is written as a "\pngblip" group whose "\picwgoal" and
// "\pichgoal" come from widthTwips and heightTwips, followed by the data in hex. With objects off,
// no "\pict" is written and the text on both sides reads back joined.
TEST(RtfWriter, PicturesOnlyWithObjects) {
    RichDocument doc;
    doc.paragraphs.emplace_back();
    doc.appendText(u"앞", CharFormat());
    dm::richtext::Run pic;
    pic.picture = Picture{Picture::Kind::Png, std::string("\x89PNG\r\n\x1a\n", 8), 1440, 720};
    doc.paragraphs.back().runs.push_back(pic);
    doc.appendText(u"뒤", CharFormat());

    std::string with = writeRtf(doc);
    // The hex data starts on a new line after CRLF, and 8 bytes give 16 hex digits.
    EXPECT_NE(with.find("{\\pict\\pngblip\\picwgoal1440\\pichgoal720\r\n89504e470d0a1a0a}"), std::string::npos) << with;
    auto back = readRtf(with).document;
    ASSERT_EQ(back.paragraphs[0].runs.size(), 3u);
    // The picture must come back equal as a whole: kind, bytes and both sizes.
    EXPECT_EQ(back.paragraphs[0].runs[1].picture, pic.picture);

    RtfWriteOptions noObjects;
    noObjects.objects = false;
    std::string without = writeRtf(doc, noObjects);
    EXPECT_EQ(without.find("\\pict"), std::string::npos);
    EXPECT_EQ(readRtf(without).document.plainText(), u"앞뒤");
}

TEST(RtfWriter, BodyForTheHandheld) {
    // A body with a picture and an embedded object loses both and keeps its text and formatting.
    std::string body = "{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fcharset129 X;}}\\f0\\b \\'c7\\'d1"
                       "{\\pict\\pngblip 89504e47}{\\object\\objemb{\\*\\objdata 01}{\\result y}}z\\par}";
    // rtfWithoutObjects drops the picture and the whole object group, including its "\result" text
    // "y". The text and bold formatting are kept. Input that is not RTF gives an empty string.
    std::string out = rtfWithoutObjects(body);
    EXPECT_EQ(out.find("\\pict"), std::string::npos);
    EXPECT_EQ(out.find("\\object"), std::string::npos);
    auto back = readRtf(out).document;
    EXPECT_EQ(back.plainText(), u"한z");
    EXPECT_TRUE(back.paragraphs.at(0).runs.at(0).format.bold);
    EXPECT_EQ(rtfWithoutObjects(""), "");
    EXPECT_EQ(rtfWithoutObjects("plain"), "");
}

TEST(RtfWriter, FacesKeepTheirCharacterSets) {
    RichDocument doc;
    doc.paragraphs.emplace_back();
    auto add = [&doc](const char* text, const char* face, int charset) {
        CharFormat f;
        f.fontName = face;
        f.fontCharset = charset;
        doc.appendText(dm::cp949::utf8ToUtf16(text), f);
    };
    add("ł한", "Arial", 0);          // neither is in code page 1252
    add("ł한", "Arial", -1);         // a face without a set is Korean
    add("한", "돋움", 0);            // a name code page 1252 cannot hold: the face is written Korean
    add("a\uF0E8\u03B1", "Wingdings", 2); // a symbol set holds only its own U+F0xx
    add("a\u03B1\u2022", "Symbol", 2);    // the Symbol face holds Greek and signs
    std::string rtf = writeRtf(doc);
    for (const char* part : {"{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset129 Arial;}"
                             "{\\f2\\fnil\\fcharset129 \\'b5\\'b8\\'bf\\'f2;}{\\f3\\fnil\\fcharset2 Wingdings;}"
                             "{\\f4\\fnil\\fcharset2 Symbol;}}",
                             "\\f0\\fs20\\u322?\\u-10916?\\f1\\'a9\\'a9\\'c7\\'d1\\f2\\'c7\\'d1",
                             "\\f3\\u97?\\'e8\\u945?\\f4\\u97?a\\'b7"})
        EXPECT_NE(rtf.find(part), std::string::npos) << part << "\n" << rtf;
    auto back = readRtf(rtf).document;
    EXPECT_EQ(back.plainText(), doc.plainText());
    ASSERT_EQ(back.paragraphs.at(0).runs.size(), 5u);
    std::vector<int> charsets;
    for (const auto& run : back.paragraphs[0].runs) charsets.push_back(run.format.fontCharset);
    EXPECT_EQ(charsets, (std::vector<int>{0, 129, 129, 2, 2}));
}

TEST(RtfWriter, CharactersOfEachSetReadBack) {
    // What a face's set holds goes as bytes, the rest as "\uN"; all of it reads back the same,
    // marks next to the letters they could join included.
    std::u16string sample;
    // The step is 1 below U+3000 and 29 above it, so the sample covers the lower blocks fully and
    // samples the rest: U+3000, U+301D, U+303A and so on. Surrogates are skipped, since a lone
    // half is not text that can round-trip.
    for (char32_t c = 0x20; c < 0x10000; c += c < 0x3000 ? 1 : 29)
        if (c < 0xD800 || c > 0xDFFF) sample += char16_t(c);
    sample += u"A\u0301e\u0323\u05D0\u05B7\uF041a\uFFFC";
    for (int charset : {0, 1, 2, 84, 128, 129, 163, 177, 238}) {
        RichDocument doc;
        CharFormat f;
        f.fontName = charset == 2 ? "Symbol" : "Face";
        f.fontCharset = charset;
        doc.paragraphs.emplace_back();
        doc.appendText(sample, f);
        std::string rtf = writeRtf(doc);
        // The face name must follow its set directly, which shows the writer kept both the
        // requested set and the name.
        EXPECT_NE(rtf.find("\\fcharset" + std::to_string(charset) + " " + f.fontName + ";"), std::string::npos) << charset;
        auto back = readRtf(rtf).document;
        ASSERT_EQ(back.paragraphs.at(0).runs.size(), 1u) << charset;
        EXPECT_EQ(back.paragraphs[0].runs[0].format.fontCharset, charset);
        // The whole text must come back as one run in the same set, including the marks that
        // follow their letters.
        EXPECT_TRUE(back.paragraphs[0].runs[0].text == sample) << "charset " << charset;
    }
}
