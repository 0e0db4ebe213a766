// SPDX-License-Identifier: MIT
#include "platform/richtext/textdocument.h"

#include "platform/atomicfile.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace dm::richtext {
namespace {

// RTF distances are twips; the document's are pixels at 96 dpi.
constexpr double kTwipsPerPixel = 15.0;
// A bullet's hanging indent ("\fi") has no visual counterpart in a QTextList; it is kept here.
constexpr int kBulletFirstIndent = QTextFormat::UserProperty + 0x7e1;
// The character set a face was read with, and the face it belongs to: once the editor gives the
// text another face, the set no longer applies.
constexpr int kFontCharset = QTextFormat::UserProperty + 0x7e2;
// The face stored next to the character set lets fromQt drop the set once the run's first family
// no longer matches it. A run renamed to another face then loses the set it was read with.
constexpr int kFontCharsetFace = QTextFormat::UserProperty + 0x7e3;

// Distances and sizes from a body are cut to what a layout can hold (32767 pixels either way),
// before any arithmetic on them: "\sl-2147483648" is a value a file may carry.
constexpr int kMaxTwips = 32767 * 15;
// Bounds any twip value to ±491505 (32767 × 15). For example, -2147483648 becomes -491505, so
// later negation and division stay within int range.
int clampTwips(int twips) { return std::clamp(twips, -kMaxTwips, kMaxTwips); }
// Clamps first, then divides by 15. For example, 360 twips become 24 pixels, and any larger value
// is cut to 32767 pixels.
double toPixels(int twips) { return clampTwips(twips) / kTwipsPerPixel; }
// The inverse of toPixels. It rounds to the nearest twip, so 24 pixels give 360. Values out of
// range saturate at ±491505.
int toTwips(double pixels) {
    double twips = pixels * kTwipsPerPixel;
    // The test is written as a negation because every comparison with NaN is false. That makes NaN
    // fall into this first branch.
    if (!(twips > -kMaxTwips)) return -kMaxTwips; // NaN included
    if (!(twips < kMaxTwips)) return kMaxTwips;
    return int(std::lround(twips));
}

// Reuses the UTF-16 code units as QChar, which has the same 16-bit size. The QString constructor
// copies the data, so `s` need not outlive the result.
QString qstr(std::u16string_view s) { return QString(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size())); }

QColor qcolor(const Rgb& c) { return QColor(c.r, c.g, c.b); }

// Gives nullopt when the property is absent or its brush has no style. That way an unset colour
// stays unset instead of reading as black. Alpha is dropped.
std::optional<Rgb> rgbOf(const QTextCharFormat& f, int property) {
    if (!f.hasProperty(property)) return std::nullopt;
    QBrush brush = f.brushProperty(property);
    if (brush.style() == Qt::NoBrush) return std::nullopt;
    QColor c = brush.color();
    return Rgb{uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())};
}

// Maps a paragraph to a Qt block format. The sign and the multiple flag of the line spacing choose
// the mode. With the flag and a positive value it is proportional, where 240 is single spacing. A
// negative value is a fixed height of its magnitude, and any other positive value is a minimum.
// Zero leaves Qt's default.
QTextBlockFormat blockFormatOf(const ParaFormat& p) {
    QTextBlockFormat f;
    switch (p.align) {
    case Align::Left: f.setAlignment(Qt::AlignLeft); break;
    case Align::Center: f.setAlignment(Qt::AlignHCenter); break;
    case Align::Right: f.setAlignment(Qt::AlignRight); break;
    case Align::Justify: f.setAlignment(Qt::AlignJustify); break;
    }
    f.setLeftMargin(toPixels(p.leftIndent));
    f.setRightMargin(toPixels(p.rightIndent));
    f.setTopMargin(toPixels(p.spaceBefore));
    f.setBottomMargin(toPixels(p.spaceAfter));
    // A bullet's first indent is kept as raw twips under the private property. paraFormatOf can
    // then give the same value back on the next save.
    if (p.bullet) f.setProperty(kBulletFirstIndent, clampTwips(p.firstIndent));
    else f.setTextIndent(toPixels(p.firstIndent));
    // Clamped before any negation, since -INT_MIN would overflow in the fixed-height branch.
    int lineSpacing = clampTwips(p.lineSpacing);
    // Example: 480 with the multiple flag gives min(480, 24000) × 100 / 240 = 200 percent. The cap
    // holds the result at 10000 percent.
    if (p.lineMultiple && lineSpacing > 0)
        f.setLineHeight(std::min(lineSpacing, 240 * 100) * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
    else if (lineSpacing < 0)
        f.setLineHeight(toPixels(-lineSpacing), QTextBlockFormat::FixedHeight);
    else if (lineSpacing > 0)
        f.setLineHeight(toPixels(lineSpacing), QTextBlockFormat::MinimumHeight);
    return f;
}

// The inverse of blockFormatOf. The left indent adds the block margin, the block's indent levels
// and its list's indent levels, each level counted as indentWidth pixels. Lists created by the
// editor itself therefore still export a margin.
ParaFormat paraFormatOf(const QTextBlock& block, const QTextDocument& doc) {
    QTextBlockFormat f = block.blockFormat();
    ParaFormat p;
    // Centre is tested before justify and right. Any other alignment leaves ParaFormat's default.
    Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter) p.align = Align::Center;
    else if (a & Qt::AlignJustify) p.align = Align::Justify;
    else if (a & Qt::AlignRight) p.align = Align::Right;
    double left = f.leftMargin() + f.indent() * doc.indentWidth();
    QTextList* list = block.textList();
    p.bullet = list != nullptr;
    if (list) left += list->format().indent() * doc.indentWidth();
    p.leftIndent = toTwips(left);
    p.rightIndent = toTwips(f.rightMargin());
    p.spaceBefore = toTwips(f.topMargin());
    p.spaceAfter = toTwips(f.bottomMargin());
    if (p.bullet) {
        // A bullet without the stored property hangs by its left indent, limited to 0–360 twips.
        // For example, a left indent of 720 gives -360, and one of 200 gives -200.
        p.firstIndent = f.hasProperty(kBulletFirstIndent) ? clampTwips(f.intProperty(kBulletFirstIndent))
                                                          : -std::clamp(p.leftIndent, 0, 360);
    } else {
        p.firstIndent = toTwips(f.textIndent());
    }
    switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        // 100 percent is single spacing and stays as zero spacing. Any other percentage times 2.4
        // gives the RTF value, so 150 percent gives 360. The clamp keeps the product within int
        // range.
        if (std::lround(std::clamp(f.lineHeight(), 0.0, 10000.0)) != 100) {
            p.lineSpacing = int(std::lround(std::clamp(f.lineHeight(), 0.0, 10000.0) * 2.4));
            p.lineMultiple = true;
        }
        break;
    // Fixed heights are stored negative, the form blockFormatOf turns back into FixedHeight.
    case QTextBlockFormat::FixedHeight: p.lineSpacing = -toTwips(f.lineHeight()); break;
    case QTextBlockFormat::MinimumHeight: p.lineSpacing = toTwips(f.lineHeight()); break;
    default: break;
    }
    return p;
}

// Both checks look only at the leading bytes.
bool isPng(const QByteArray& b) { return b.startsWith("\x89PNG"); }
bool isJpeg(const QByteArray& b) { return b.startsWith("\xFF\xD8"); }

// Raw resource bytes that are already PNG or JPEG pass through unchanged. Anything else is loaded
// as a QImage, first from the resource and then from the format's name as a file name, and is
// re-encoded as PNG. nullopt when no image can be had, and the caller then drops the run.
std::optional<Picture> pictureOf(const QTextDocument& doc, const QTextImageFormat& f) {
    QVariant res = doc.resource(QTextDocument::ImageResource, QUrl(f.name()));
    Picture pic;
    QByteArray bytes;
    if (res.typeId() == QMetaType::QByteArray && (isPng(res.toByteArray()) || isJpeg(res.toByteArray()))) {
        bytes = res.toByteArray();
    } else {
        QImage image = res.value<QImage>();
        if (image.isNull()) image = QImage(f.name());
        if (image.isNull()) return std::nullopt;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    pic.kind = isJpeg(bytes) ? Picture::Kind::Jpeg : Picture::Kind::Png;
    pic.data = bytes.toStdString();
    // A size is set only when the format carries one; otherwise the picture keeps its own size.
    if (f.width() > 0) pic.widthTwips = toTwips(f.width());
    if (f.height() > 0) pic.heightTwips = toTwips(f.height());
    return pic;
}

// The resource URL comes from a hash of the picture bytes. Identical pictures therefore share one
// URL and one resource entry. The run's character format is merged in, so pictures keep their run
// attributes.
void insertPicture(QTextCursor& cursor, const Run& run) {
    const Picture& pic = *run.picture;
    QTextDocument* doc = cursor.document();
    QByteArray bytes = QByteArray::fromStdString(pic.data);
    QUrl url(QStringLiteral("dmpict:%1").arg(qHash(bytes), 0, 16));
    doc->addResource(QTextDocument::ImageResource, url, bytes);
    QTextImageFormat f;
    f.merge(toQt(run.format));
    f.setName(url.toString());
    if (pic.widthTwips > 0) f.setWidth(toPixels(pic.widthTwips));
    if (pic.heightTwips > 0) f.setHeight(toPixels(pic.heightTwips));
    cursor.insertImage(f);
}

} // namespace

QTextCharFormat toQt(const CharFormat& c) {
    QTextCharFormat f;
    // Only the first family is set. A charset is stored only together with that face, so fromQt
    // can tell when the face has changed.
    if (!c.fontName.empty()) f.setFontFamilies(QStringList{QString::fromStdString(c.fontName)});
    if (c.fontCharset >= 0) {
        f.setProperty(kFontCharset, c.fontCharset);
        f.setProperty(kFontCharsetFace, QString::fromStdString(c.fontName));
    }
    // 3276 half-points is 1638 points, the same bound fromQt clamps to. For example, 24
    // half-points become 12 points.
    if (c.halfPoints > 0) f.setFontPointSize(std::min(c.halfPoints, 3276) / 2.0);
    // Weight, italic, underline and strike-out are always set explicitly. Inserted text therefore
    // never inherits them from the cursor position.
    f.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(c.italic);
    f.setFontUnderline(c.underline);
    f.setFontStrikeOut(c.strike);
    if (c.color) f.setForeground(qcolor(*c.color));
    if (c.highlight) f.setBackground(qcolor(*c.highlight));
    return f;
}

CharFormat fromQt(const QTextCharFormat& f) {
    CharFormat c;
    QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty()) c.fontName = families.first().toStdString();
    if (f.hasProperty(kFontCharset) && f.stringProperty(kFontCharsetFace).toStdString() == c.fontName)
        c.fontCharset = f.intProperty(kFontCharset);
    // The size is read only when set; otherwise halfPoints keeps CharFormat's default.
    if (f.hasProperty(QTextFormat::FontPointSize)) c.halfPoints = int(std::lround(std::clamp(f.fontPointSize(), 0.0, 1638.0) * 2));
    // Weights from DemiBold up count as bold, since the RTF side has only on or off.
    c.bold = f.fontWeight() >= QFont::DemiBold;
    c.italic = f.fontItalic();
    c.underline = f.fontUnderline();
    c.strike = f.fontStrikeOut();
    c.color = rgbOf(f, QTextFormat::ForegroundBrush);
    c.highlight = rgbOf(f, QTextFormat::BackgroundBrush);
    return c;
}

// Builds one paragraph per block. In an image fragment each character is one object mark, so the
// picture run is repeated once per character. Text fragments lose their layout marks before being
// appended with their format.
RichDocument fromTextDocument(const QTextDocument& document) {
    RichDocument rich;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        Paragraph& p = rich.paragraphs.emplace_back();
        p.format = paraFormatOf(block, document);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            QTextCharFormat cf = fragment.charFormat();
            QString text = fragment.text();
            if (cf.isImageFormat()) {
                Run run;
                run.format = fromQt(cf);
                run.picture = pictureOf(document, cf.toImageFormat());
                if (!run.picture) continue;
                for (qsizetype i = 0; i < text.size(); ++i) p.runs.push_back(run);
                continue;
            }
            std::u16string chars;
            chars.reserve(size_t(text.size()));
            for (QChar ch : text) {
                char16_t u = ch.unicode();
                // frame and table marks, stray object marks and paragraph separators are layout
                if (u == 0xFDD0 || u == 0xFDD1 || u == 0xFFFC || u == 0x2029) continue;
                chars += u;
            }
            rich.appendText(chars, fromQt(cf));
        }
    }
    // Guarantees callers at least one paragraph.
    if (rich.paragraphs.empty()) rich.paragraphs.emplace_back();
    return rich;
}

// The first paragraph is merged into the cursor's current block. Its block format is applied only
// if that block was empty, so pasting into existing text keeps the host paragraph's format. Each
// later paragraph opens a new block. Bullet paragraphs that follow each other share one list, and
// a non-bullet paragraph ends it. The edit block makes the whole insertion one undo step.
void insertRichDocument(QTextCursor& cursor, const RichDocument& rich) {
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    // A block's length counts its separator, so a length of 1 or less means it holds no text.
    bool atEmptyBlock = cursor.block().length() <= 1;
    QTextList* list = nullptr;
    for (size_t i = 0; i < rich.paragraphs.size(); ++i) {
        const Paragraph& p = rich.paragraphs[i];
        QTextBlockFormat bf = blockFormatOf(p.format);
        QTextCharFormat first = p.runs.empty() ? QTextCharFormat() : toQt(p.runs.front().format);
        // The new block takes the first run's character format, so its paragraph mark and any
        // empty paragraph keep that look.
        if (i > 0) cursor.insertBlock(bf, first);
        else if (atEmptyBlock) cursor.setBlockFormat(bf);
        // When the first paragraph merged into a non-empty block, that block's list membership is
        // left as it was.
        if (i > 0 || atEmptyBlock) {
            if (p.format.bullet) {
                if (list) list->add(cursor.block());
                else list = cursor.createList(QTextListFormat::ListDisc);
                // a list adds no indent of its own: the margin above already holds it
                QTextListFormat lf = list->format();
                // The list's own indent is reset after every add or create. Otherwise paraFormatOf
                // would add it on top of the margin and the indent would grow with each load and
                // save.
                lf.setIndent(0);
                list->setFormat(lf);
            } else {
                list = nullptr;
            }
        }
        for (const Run& run : p.runs) {
            // Each insertion advances the cursor, so runs land in order.
            if (run.picture) insertPicture(cursor, run);
            else cursor.insertText(qstr(run.text), toQt(run.format));
        }
    }
    cursor.endEditBlock();
}

// After clear() the cursor sits in an empty block, so the first paragraph's format applies too.
void setTextDocument(QTextDocument& document, const RichDocument& rich) {
    document.clear();
    QTextCursor cursor(&document);
    insertRichDocument(cursor, rich);
}

// The document is replaced whatever the status, with whatever readRtf returned.
RtfStatus loadRtf(QTextDocument& document, std::string_view rtf) {
    RtfReadResult result = readRtf(rtf);
    setTextDocument(document, result.document);
    return result.status;
}

RtfStatus insertRtf(QTextCursor& cursor, std::string_view rtf) {
    RtfReadResult result = readRtf(rtf);
    // NotRtf leaves both the cursor and the document untouched. Damaged input is still inserted.
    if (result.status != RtfStatus::NotRtf) insertRichDocument(cursor, result.document);
    return result.status;
}

std::string saveRtf(const QTextDocument& document, const RtfWriteOptions& options) {
    return writeRtf(fromTextDocument(document), options);
}

MemoBodyFormat loadMemoBody(QTextDocument& document, std::string_view body) {
    MemoBodyRead read = readMemoBody(body);
    setTextDocument(document, read.document);
    return read.format;
}

void loadPlainText(QTextDocument& document, std::string_view cp949) {
    setTextDocument(document, readPlainText(cp949));
}

std::string savePlainText(const QTextDocument& document) { return writePlainText(fromTextDocument(document)); }

// The extension alone picks the reader. A readable plain-text file always succeeds. For RTF, only
// NotRtf is refused, before the document is touched; a Damaged body still loads.
bool importBodyFile(QTextDocument& document, const std::filesystem::path& path, std::string* error) {
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        if (error) *error = "cannot read " + path.string();
        return false;
    }
    if (bodyFormatForPath(path.string()) == BodyFormat::PlainText) {
        loadPlainText(document, bytes);
        return true;
    }
    RtfReadResult result = readRtf(bytes);
    if (result.status == RtfStatus::NotRtf) {
        if (error) *error = path.string() + " is not an RTF file";
        return false;
    }
    setTextDocument(document, result.document);
    return true;
}

bool exportBodyFile(const QTextDocument& document, const std::filesystem::path& path, std::string* error,
                    const RtfWriteOptions& options) {
    // Only an extension that maps to Rtf writes RTF; every other extension writes plain text.
    std::string bytes =
        bodyFormatForPath(path.string()) == BodyFormat::Rtf ? saveRtf(document, options) : savePlainText(document);
    return writeFileAtomically(path, bytes, error, FilePermissions::LikeTarget); // a file the user named
}

} // namespace dm::richtext
