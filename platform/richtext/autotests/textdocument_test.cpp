// SPDX-License-Identifier: MIT
#include "platform/atomicfile.h"
#include "platform/cp949.h"
#include "platform/richtext/autotests/guiapp.h"
#include "platform/richtext/textdocument.h"
#include "testsupport/tempdir.h"

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include <gtest/gtest.h>

using namespace dm::richtext;

namespace {

using TextDocumentTest = GuiTest;

// The body's five paragraphs are: a centred paragraph with spacing and bold, italic, underline,
// strike, size, colour and highlight changes; an indented justified paragraph with a tab and a
// line break; two bullet items in the \pn form; and a right-aligned last paragraph. The tests
// below count on that shape.
const char* kRichBody =
    "{\\rtf1\\ansi\\ansicpg949\\deff0\\deflang1033\\deflangfe1042{\\fonttbl{\\f0\\fnil\\fcharset129 "
    "\\'b1\\'bc\\'b8\\'b2;}{\\f1\\fnil\\fcharset0 Arial;}{\\f2\\fnil\\fcharset2 Symbol;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}\r\n"
    "\\viewkind4\\uc1\\pard\\qc\\sb120\\sa240\\sl360\\slmult1\\lang1042\\f0\\fs20\\'c7\\'d1 \\b\\'b1\\'db\\b0  "
    "\\i\\ul\\strike\\f1\\fs28 Arial\\i0\\ulnone\\strike0\\f0\\fs20  \\cf1\\highlight2 color\\cf0\\highlight0\\par\r\n"
    "\\pard\\fi-200\\li720\\ri300\\sl-300\\slmult0\\qj indented\\tab x\\line y\\par\r\n"
    "\\pard{\\pntext\\f2\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'b7}}\\fi-360\\li360 one\\par\r\n"
    "{\\pntext\\f2\\'b7\\tab}two\\par\r\n\\pard\\qr\\sl240\\slmult0 end\\par\r\n}\r\n";

// toStdString gives UTF-8, so expected values can be written as plain string literals and gtest
// prints readable text on a failure.
std::string utf8(const QString& s) { return s.toStdString(); }

} // namespace

// Reads the RTF into the model, loads that into a QTextDocument, and reads it back. Every
// paragraph format, run text and run format must match the original. Writing from the editor
// document must also give exactly the bytes that writeRtf gives from the parsed model, so the
// QTextDocument step adds and loses nothing.
TEST_F(TextDocumentTest, RichDocumentSurvivesTheEditorDocument) {
    RichDocument original = readRtf(kRichBody).document;
    QTextDocument doc;
    setTextDocument(doc, original);
    RichDocument back = fromTextDocument(doc);
    // An ASSERT rather than an EXPECT, so the loop below never indexes past the end of
    // back.paragraphs.
    ASSERT_EQ(back.paragraphs.size(), original.paragraphs.size());
    for (size_t i = 0; i < original.paragraphs.size(); ++i) {
        EXPECT_EQ(back.paragraphs[i].format, original.paragraphs[i].format) << "paragraph " << i;
        ASSERT_EQ(back.paragraphs[i].runs.size(), original.paragraphs[i].runs.size()) << "paragraph " << i;
        for (size_t k = 0; k < original.paragraphs[i].runs.size(); ++k) {
            EXPECT_EQ(back.paragraphs[i].runs[k].text, original.paragraphs[i].runs[k].text);
            EXPECT_EQ(back.paragraphs[i].runs[k].format, original.paragraphs[i].runs[k].format) << i << "/" << k;
        }
    }
    EXPECT_EQ(saveRtf(doc), writeRtf(original));
}

// Checks what the editor actually displays: block count, alignment, character formats at chosen
// positions, line breaks, margins and list membership.
TEST_F(TextDocumentTest, WhatTheEditorShows) {
    QTextDocument doc;
    ASSERT_EQ(loadRtf(doc, kRichBody), RtfStatus::Ok);
    // Five blocks, one per \par; the \line in the second paragraph stays inside its block.
    ASSERT_EQ(doc.blockCount(), 5);
    QTextBlock first = doc.begin();
    EXPECT_EQ(utf8(first.text()), "한 글 Arial color");
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QTextCursor c(first);
    // charFormat reports the format of the character before the position. Offset 3 therefore reads
    // the third character, which lies inside the \b ... \b0 run.
    c.setPosition(first.position() + 3); // after "한 글"
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(c.charFormat().fontFamilies().toStringList(), QStringList{QStringLiteral("굴림")});
    // Offset 5 reads the fifth character, the "A" of the run set with \i and \fs28; 28 half-points
    // give 14 points.
    c.setPosition(first.position() + 5);
    EXPECT_TRUE(c.charFormat().fontItalic());
    EXPECT_EQ(c.charFormat().fontPointSize(), 14.0);
    // The block's last position reads the last letter of "color". \cf1 picks colour-table entry 1
    // and \highlight2 picks entry 2, because entry 0 is the empty "auto" entry.
    c.setPosition(first.position() + first.length() - 1);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(c.charFormat().background().color(), QColor(0, 128, 0));
    QTextBlock second = first.next();
    // \tab becomes a tab character and \line becomes U+2028 inside the same block, not a new
    // block.
    EXPECT_EQ(utf8(second.text()), "indented\tx\u2028y");
    // At 96 dpi one pixel is 15 twips, so 720 / 15 = 48.
    EXPECT_EQ(second.blockFormat().leftMargin(), 48.0); // 720 twips at 96 dpi
    QTextBlock third = second.next();
    ASSERT_NE(third.textList(), nullptr);
    // Both bullet paragraphs must share one QTextList; the closing \pard paragraph has no \pn and
    // belongs to none.
    EXPECT_EQ(third.textList(), third.next().textList());
    EXPECT_EQ(third.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(third.next().next().textList(), nullptr);
}

// Builds content the way an editor user would, through a cursor, and checks what the RTF writer
// makes of it.
TEST_F(TextDocumentTest, EditorMadeListAndFormatsAreWritten) {
    // A list as the editor makes it (indented by the list) and formats set through a cursor.
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("제목"), bold);
    c.insertBlock();
    c.createList(QTextListFormat::ListDisc);
    c.insertText(QStringLiteral("항목"), QTextCharFormat());
    std::string rtf = saveRtf(doc);
    RichDocument read = readRtf(rtf).document;
    ASSERT_EQ(read.paragraphs.size(), 2u);
    EXPECT_TRUE(read.paragraphs[0].runs.at(0).format.bold);
    EXPECT_FALSE(read.paragraphs[0].format.bullet);
    EXPECT_TRUE(read.paragraphs[1].format.bullet);
    // The editor indents a list by indentWidth pixels, written back at 15 twips per pixel; an
    // indentWidth of 40 would give 600.
    EXPECT_EQ(read.paragraphs[1].format.leftIndent, int(doc.indentWidth() * 15)); // the list's indent
    EXPECT_EQ(read.paragraphs[1].format.firstIndent, -360);
}

// insertRtf replaces the selected "cd" with the decoded RTF. The \par splits the block, so the
// text after the selection moves into the new block after "X".
TEST_F(TextDocumentTest, InsertAtCursorReplacesTheSelection) {
    QTextDocument doc(QStringLiteral("abcdef"));
    QTextCursor c(&doc);
    c.setPosition(2);
    c.setPosition(4, QTextCursor::KeepAnchor);
    EXPECT_EQ(insertRtf(c, "{\\rtf1\\ansi\\ansicpg949 \\'c7\\'d1\\par X}"), RtfStatus::Ok);
    EXPECT_EQ(utf8(doc.toPlainText()), "ab한\nXef");
    // The position after the insertion is 2 for "ab", plus 1 for the decoded character, plus 1 for
    // the block break, plus 1 for "X", giving 5.
    EXPECT_EQ(c.position(), 5); // just after the inserted text
    // Input that is not RTF is rejected with NotRtf and leaves the document as it was.
    EXPECT_EQ(insertRtf(c, "not rtf"), RtfStatus::NotRtf);
    EXPECT_EQ(utf8(doc.toPlainText()), "ab한\nXef");
}

TEST_F(TextDocumentTest, PicturesTravelUnlessObjectsAreLeftOut) {
    QTextDocument doc;
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The image exists only as a document resource under this URL; the image format below refers
    // to it by name. The writer must therefore look the resource up to emit the picture.
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("mem:red")), image);
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("앞"));
    QTextImageFormat f;
    f.setName(QStringLiteral("mem:red"));
    c.insertImage(f);
    c.insertText(QStringLiteral("뒤"));

    std::string rtf = saveRtf(doc);
    // The picture is written as PNG data in a \pict group.
    EXPECT_NE(rtf.find("{\\pict\\pngblip"), std::string::npos);
    QTextDocument loaded;
    loadRtf(loaded, rtf);
    QTextCursor at(&loaded);
    // Position 2 reads the character at index 1, which is the object that stands for the image.
    at.setPosition(2); // after the picture
    ASSERT_TRUE(at.charFormat().isImageFormat());
    QVariant res = loaded.resource(QTextDocument::ImageResource, QUrl(at.charFormat().toImageFormat().name()));
    // The loaded resource is taken as encoded bytes and decoded here, so the size and a pixel can
    // be compared with the image that was put in.
    QImage back = QImage::fromData(res.toByteArray());
    EXPECT_EQ(back.size(), QSize(4, 3));
    EXPECT_EQ(back.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(saveRtf(loaded), rtf); // the picture's bytes are kept as read

    // With objects left out, no \pict group is written, and the text on either side of the picture
    // joins with nothing between.
    RtfWriteOptions noObjects;
    noObjects.objects = false;
    std::string without = saveRtf(doc, noObjects);
    EXPECT_EQ(without.find("\\pict"), std::string::npos);
    EXPECT_EQ(readRtf(without).document.plainText(), u"앞뒤");
}

// The file's extension, in any letter case (".TXT", ".Rtf"), decides between plain text and RTF on
// export.
TEST_F(TextDocumentTest, ImportAndExportByExtension) {
    dm::test::TempDir dir;
    QTextDocument doc;
    // Code-page bytes with a CRLF break are given; the .TXT export below must give back the same
    // bytes, encoding and line ending included.
    loadPlainText(doc, "\xc7\xd1\r\nb");
    ASSERT_TRUE(exportBodyFile(doc, dir / "out.TXT"));
    std::string bytes;
    ASSERT_TRUE(dm::readWholeFile(dir / "out.TXT", bytes));
    EXPECT_EQ(bytes, "\xc7\xd1\r\nb");
    ASSERT_TRUE(exportBodyFile(doc, dir / "out.Rtf"));
    ASSERT_TRUE(dm::readWholeFile(dir / "out.Rtf", bytes));
    // rfind with a start position of 0 only matches at the beginning, so this checks that the file
    // starts with the RTF header.
    EXPECT_EQ(bytes.rfind("{\\rtf1\\ansi\\ansicpg949", 0), 0u);

    QTextDocument in;
    ASSERT_TRUE(importBodyFile(in, dir / "out.Rtf"));
    EXPECT_EQ(utf8(in.toPlainText()), "한\nb");
    // An RTF file is read as RTF even under ".doc"; any other name is read as text.
    ASSERT_TRUE(dm::writeFileAtomically(dir / "a.doc", "{\\rtf1 x\\par y}"));
    ASSERT_TRUE(importBodyFile(in, dir / "a.doc"));
    EXPECT_EQ(utf8(in.toPlainText()), "x\ny");
    ASSERT_TRUE(dm::writeFileAtomically(dir / "a.text", "{\\rtf1 x}"));
    ASSERT_TRUE(importBodyFile(in, dir / "a.text"));
    EXPECT_EQ(utf8(in.toPlainText()), "{\\rtf1 x}");

    std::string error;
    ASSERT_TRUE(dm::writeFileAtomically(dir / "bad.rtf", "plain words"));
    // A failed import leaves the target document untouched and fills the error text.
    EXPECT_FALSE(importBodyFile(in, dir / "bad.rtf", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(utf8(in.toPlainText()), "{\\rtf1 x}"); // unchanged
    // A missing file and a missing directory both fail rather than creating anything.
    EXPECT_FALSE(importBodyFile(in, dir / "missing.txt", &error));
    EXPECT_FALSE(exportBodyFile(doc, dir / "no" / "such" / "dir.txt", &error));
}

// Distances at both ends of the int range must load. Each one is clamped to what the editor's
// layout takes, and the picture's goal size is clamped too.
TEST_F(TextDocumentTest, ExtremeDistancesAreCutBeforeUse) {
    // Parameters at the ends of the 32-bit range load (the sanitizer build aborted on the
    // negation of \sl-2147483648) and are cut to what a layout holds.
    const char* body = "{\\rtf1\\ansi\\ansicpg949 \\pard\\sl-2147483648\\slmult0\\li2147483647\\ri-2147483648\\fi-2147483648"
                       "\\sb2147483647\\sa-2147483648\\fs2147483647 a\\par"
                       "\\pard\\sl2147483647\\slmult1\\li-2147483648 b\\par"
                       "\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt}\\fi-2147483648\\li2147483647 c"
                       "{\\pict\\pngblip\\picwgoal2147483647\\pichgoal2147483647 89504e47}\\par}";
    QTextDocument doc;
    ASSERT_EQ(loadRtf(doc, body), RtfStatus::Ok);
    QTextBlockFormat first = doc.begin().blockFormat();
    EXPECT_EQ(first.lineHeightType(), QTextBlockFormat::FixedHeight);
    // Every distance here is cut to 32767, whether it came in as a huge positive or a huge
    // negative value.
    EXPECT_EQ(first.lineHeight(), 32767.0);
    EXPECT_EQ(first.leftMargin(), 32767.0);
    EXPECT_EQ(first.textIndent(), -32767.0);
    // \slmult1 makes the spacing proportional, and that kind is capped at 10000 percent.
    EXPECT_EQ(doc.begin().next().blockFormat().lineHeight(), 10000.0); // percent
    RichDocument back = readRtf(saveRtf(doc)).document;
    ASSERT_EQ(back.paragraphs.size(), 3u);
    // The clamped 32767 pixels are written back as twips: -32767 × 15 = -491505.
    EXPECT_EQ(back.paragraphs[0].format.lineSpacing, -491505);
    EXPECT_EQ(back.paragraphs[0].format.rightIndent, -491505);
    EXPECT_EQ(back.paragraphs[1].format.leftIndent, -491505);
    EXPECT_EQ(back.paragraphs[2].format.firstIndent, -491505);
    ASSERT_TRUE(back.paragraphs[2].runs.back().picture);
    EXPECT_EQ(back.paragraphs[2].runs.back().picture->widthTwips, 491505);
    // The picture sits in the text as U+FFFC, the object replacement character.
    EXPECT_EQ(utf8(doc.toPlainText()), "a\nb\nc\uFFFC");
}

// A font's \fcharset must survive a load and save. The text bytes in that font are written in the
// set's code page, not in the document's \ansicpg.
TEST_F(TextDocumentTest, CharacterSetTravelsWithItsFace) {
    const char* body = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset238 Arial CE;}}\\f0 \\'b3\\'f3d\\'9f}";
    QTextDocument doc;
    loadRtf(doc, body);
    std::string rtf = saveRtf(doc);
    // Charset 238 maps to code page 1250, and the same bytes come back, not a re-encoding in 1252.
    EXPECT_NE(rtf.find("{\\f0\\fnil\\fcharset238 Arial CE;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\'b3\\'f3d\\'9f"), std::string::npos) << rtf;
    // Once the text has another face, the set no longer applies: the face is written Korean.
    QTextCursor c(&doc);
    c.select(QTextCursor::Document);
    QTextCharFormat gulim;
    gulim.setFontFamilies(QStringList{QStringLiteral("굴림")});
    c.mergeCharFormat(gulim);
    rtf = saveRtf(doc);
    EXPECT_NE(rtf.find("{\\f0\\fnil\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}"), std::string::npos) << rtf;
    // However the text is now encoded, reading it back still gives the same four letters.
    EXPECT_EQ(readRtf(rtf).document.plainText(), u"łódź");
}
