// SPDX-License-Identifier: MIT
#include "platform/richtext/rtfwriter.h"

#include "platform/cp949.h"
#include "platform/richtext/codepage.h"
#include "platform/richtext/rtfreader.h"

#include <algorithm>
#include <charconv>

namespace dm::richtext {
namespace {

// Lowercase digits are used both for "\'hh" escapes and for picture data.
constexpr const char* kHex = "0123456789abcdef";
// Faces that ask for no character set, or whose name cannot be written in their own set, get this
// set. Its code page is 949, the document's.
constexpr int kKoreanCharset = 129;

// A face of the font table with the character set its text is written in.
struct FontEntry {
    std::string name; // UTF-8
    int charset = kKoreanCharset;
    const CodePageEncoding* encoding = nullptr; // nullptr: ASCII as is, everything else "\uN"
};

// A face and character set that runs ask for, and the table entry that serves them.
struct FontUse {
    // The name as the run asked for it, or the default face when the run names none.
    std::string name;
    // The set as the run asked for it, negative for none, so cache lookups compare the run's own
    // value.
    int charset = -1;
    // Position in m_fonts. Different requests can share one entry after falling back to 129.
    int index = 0;
};

// run() moves its output out, so a Writer produces one document.
class Writer {
public:
    Writer(const RichDocument& doc, const RtfWriteOptions& options) : m_doc(doc), m_options(options) {}
    std::string run();

private:
    void collectTables();
    int fontIndex(const CharFormat& c);
    void fontName(const FontEntry& font);
    int colorIndex(const std::optional<Rgb>& c) const;
    void controlWord(std::string_view word);
    void controlWord(std::string_view word, int param);
    void hexByte(uint8_t b);
    void text(std::u16string_view text);
    void paragraphStart(const Paragraph& p, const Paragraph* previous);
    void switchFormat(const CharFormat& target);
    void picture(const Picture& picture);

    const RichDocument& m_doc;
    const RtfWriteOptions& m_options;
    std::string m_out;
    bool m_delimit = false; // a control word was written; text needs a space first
    std::vector<FontEntry> m_fonts;
    // Cache from requested face and set to table entry, so each run's lookup is one scan with no
    // encoding checks.
    std::vector<FontUse> m_fontUses;
    // Stays -1 when no paragraph has a bullet.
    int m_symbolFont = -1;
    // Entries in colour-table order. RTF colour 0 is the empty entry written first, so colorIndex
    // adds one.
    std::vector<Rgb> m_colors;

    // The formatting last written, so switchFormat emits only the differences.
    struct Current {
        CharFormat format;
        int font = 0;
    } m_cur;
};

std::string Writer::run() {
    // Both tables are written into the header before any body text, so every face and colour must
    // be known first.
    collectTables();
    m_out.reserve(256 + m_doc.paragraphs.size() * 16);
    m_out += "{\\rtf1\\ansi\\ansicpg949\\deff0\\deflang1033\\deflangfe1042{\\fonttbl";
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        m_out += "{";
        controlWord("f", int(i));
        controlWord("fnil");
        controlWord("fcharset", m_fonts[i].charset);
        // The name is separated by a space written by hand, so no delimiter is pending.
        m_delimit = false;
        m_out += ' ';
        fontName(m_fonts[i]);
        m_out += ";}";
    }
    m_out += "}\r\n";
    if (!m_colors.empty()) {
        // The leading ";" is entry 0, the automatic colour that colorIndex returns for none.
        m_out += "{\\colortbl ;";
        for (const Rgb& c : m_colors) {
            controlWord("red", c.r);
            controlWord("green", c.g);
            controlWord("blue", c.b);
            m_out += ';';
        }
        m_delimit = false;
        m_out += "}\r\n";
    }
    controlWord("viewkind", 4);
    controlWord("uc", 1);
    Paragraph empty;
    const Paragraph* previous = nullptr;
    // The body runs at least once, so a document without paragraphs still gets one empty
    // paragraph.
    for (size_t i = 0; i == 0 || i < m_doc.paragraphs.size(); ++i) {
        const Paragraph& p = m_doc.paragraphs.empty() ? empty : m_doc.paragraphs[i];
        paragraphStart(p, previous);
        // The first paragraph declares the defaults and resets m_cur to them, so switchFormat
        // compares against what the reader will assume.
        if (!previous) {
            controlWord("lang", 1042);
            controlWord("f", 0);
            controlWord("fs", m_options.defaultHalfPoints);
            m_cur.format = CharFormat();
            m_cur.format.halfPoints = m_options.defaultHalfPoints;
        }
        for (const Run& run : p.runs) {
            // Pictures are skipped by the same test as in collectTables, so every formatted run
            // has its font and colours in the tables.
            if (run.picture && !m_options.objects) continue;
            switchFormat(run.format);
            if (run.picture) picture(*run.picture);
            else text(run.text);
        }
        controlWord("par");
        m_out += "\r\n";
        // The line end after "\par" delimits the word, so following text needs no space.
        m_delimit = false;
        previous = &p;
    }
    m_out += "}\r\n";
    return std::move(m_out);
}

void Writer::collectTables() {
    auto addColor = [this](const std::optional<Rgb>& c) {
        if (c && std::find(m_colors.begin(), m_colors.end(), *c) == m_colors.end()) m_colors.push_back(*c);
    };
    bool bullets = false;
    for (const Paragraph& p : m_doc.paragraphs) {
        bullets = bullets || p.format.bullet;
        for (const Run& run : p.runs) {
            if (run.picture && !m_options.objects) continue;
            fontIndex(run.format);
            addColor(run.format.color);
            addColor(run.format.highlight);
        }
    }
    // Entry 0 must exist for "\deff0" and the "\f0" written before the first paragraph, even with
    // no runs.
    if (m_fonts.empty()) fontIndex(CharFormat());
    // The Symbol face (set 2) is added only when some paragraph uses a bullet.
    if (bullets) {
        CharFormat symbol;
        symbol.fontName = "Symbol";
        symbol.fontCharset = 2;
        m_symbolFont = fontIndex(symbol);
    }
}

// The table entry for a run's face, added on first use. A face keeps the character set it was
// read with (129 when none), unless its name cannot be written in that set's code page.
int Writer::fontIndex(const CharFormat& c) {
    const std::string& name = c.fontName.empty() ? m_options.defaultFont : c.fontName;
    for (const FontUse& use : m_fontUses)
        if (use.charset == c.fontCharset && use.name == name) return use.index;
    auto encodingOf = [&name](int charset) {
        int codePage = codePageOfCharset(charset);
        // A set without a code page of its own is written in the document's code page 949.
        if (codePage == 0) codePage = 949; // the document's code page
        // Only a face named "Symbol" under the symbol code page gets that font's own character
        // table.
        if (codePage == kCodePageSymbol && name == "Symbol") codePage = kCodePageSymbolFont;
        return codePageEncoding(codePage);
    };
    FontEntry entry;
    entry.name = name;
    entry.charset = c.fontCharset < 0 ? kKoreanCharset : c.fontCharset;
    entry.encoding = encodingOf(entry.charset);
    // For example, a face read with set 0 whose name has characters that set's code page lacks is
    // moved to 129, where its name can be written.
    if (entry.charset != kKoreanCharset) {
        // Names of symbol fonts are text of the document's code page.
        const CodePageEncoding* names = codePageOfCharset(entry.charset) == kCodePageSymbol ? encodingOf(kKoreanCharset) : entry.encoding;
        for (char16_t ch : cp949::utf8ToUtf16(name)) {
            // Without an encoding, only ASCII names fit.
            if (names ? !names->codes[ch] : ch >= 0x80) {
                entry.charset = kKoreanCharset;
                entry.encoding = encodingOf(kKoreanCharset);
                break;
            }
        }
    }
    int index = 0;
    // The linear search is by the resolved name and set, so requests that resolve alike share one
    // entry.
    while (size_t(index) < m_fonts.size() && (m_fonts[size_t(index)].name != entry.name || m_fonts[size_t(index)].charset != entry.charset))
        ++index;
    if (size_t(index) == m_fonts.size()) m_fonts.push_back(std::move(entry));
    // The cache key is the requested set, not the resolved one, so the same request hits the cache
    // next time.
    m_fontUses.push_back({name, c.fontCharset, index});
    return index;
}

// A face name in its own code page; what that cannot hold becomes '?'.
void Writer::fontName(const FontEntry& font) {
    const CodePageEncoding* names = font.encoding;
    if (!names || codePageOfCharset(font.charset) == kCodePageSymbol) names = codePageEncoding(949);
    for (char16_t ch : cp949::utf8ToUtf16(font.name)) {
        uint16_t code = names && names->codes[ch] ? names->codes[ch] : uint16_t('?');
        // A double-byte code writes its lead byte (the high byte) first.
        if (code > 0xFF) hexByte(uint8_t(code >> 8));
        // Bytes 0x80 and above, RTF's special characters and ';' (which ends a table entry) are
        // escaped: the name "A;B" becomes "A\'3bB".
        if (code >= 0x80 || code == '\\' || code == '{' || code == '}' || code == ';') hexByte(uint8_t(code));
        else m_out += char(code);
    }
}

// Returns 0 for no colour, or else the position plus one. collectTables must have added the
// colour.
int Writer::colorIndex(const std::optional<Rgb>& c) const {
    if (!c) return 0;
    return int(std::find(m_colors.begin(), m_colors.end(), *c) - m_colors.begin()) + 1;
}

void Writer::controlWord(std::string_view word) {
    m_out += '\\';
    m_out += word;
    // Text written next must first be separated by a space.
    m_delimit = true;
}

void Writer::controlWord(std::string_view word, int param) {
    controlWord(word);
    char digits[16];
    // Sixteen characters hold any int, "-2147483648" included.
    m_out.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, param).ptr - digits));
}

void Writer::hexByte(uint8_t b) {
    m_out += "\\'";
    m_out += kHex[b >> 4];
    m_out += kHex[b & 15];
    // An escape ends by itself, so no delimiter is pending.
    m_delimit = false;
}

// Characters go as "\'hh" bytes of the run's font's code page where it holds them (Korean text
// in code page 949), as "\uN?" otherwise, the way the Windows rich edit control writes mixed text.
void Writer::text(std::u16string_view text) {
    // The encoding of the font switchFormat last selected, so switchFormat must run before each
    // run's text.
    const CodePageEncoding* encoding = m_fonts[size_t(m_cur.font)].encoding;
    // Characters are put together in a small buffer: a run of Korean text is mostly "\'hh" pairs.
    char buffer[512];
    size_t n = 0;
    auto flush = [&] {
        m_out.append(buffer, n);
        n = 0;
    };
    auto hex = [&](uint8_t b) {
        buffer[n++] = '\\';
        buffer[n++] = '\'';
        buffer[n++] = kHex[b >> 4];
        buffer[n++] = kHex[b & 15];
    };
    for (char16_t ch : text) {
        // At least 16 bytes stay free. One character adds at most 8 (two escapes).
        if (n > sizeof buffer - 16) flush();
        if (ch == '\t' || ch == kLineSeparator) {
            // The buffer is flushed first, so the control word lands after the text before it.
            flush();
            controlWord(ch == '\t' ? "tab" : "line");
            continue;
        }
        if (ch < 0x20) continue; // control characters have no place in the stream
        // Without an encoding only ASCII passes. Code 0 means the character is not in the code
        // page.
        uint16_t code = encoding ? encoding->codes[ch] : ch < 0x80 ? ch : 0;
        if (code == 0) {
            // "\uN" with N the signed 16-bit unit (surrogate halves one by one) and one fallback
            // character under "\uc1".
            flush();
            controlWord("u", int(int16_t(ch)));
            m_out += '?';
        } else if (code < 0x80) {
            const char c = char(code);
            // The space is needed only before the first plain character after a control word.
            // Readers consume it as the word's delimiter.
            if (c == '\\' || c == '{' || c == '}') buffer[n++] = '\\';
            else if (m_delimit) buffer[n++] = ' ';
            buffer[n++] = c;
        } else {
            if (code > 0xFF) hex(uint8_t(code >> 8));
            hex(uint8_t(code));
        }
        m_delimit = false;
    }
    flush();
}

// A paragraph formatted like the one before keeps its formatting without "\pard". Only its bullet
// label is written again, because that label belongs to each paragraph.
void Writer::paragraphStart(const Paragraph& p, const Paragraph* previous) {
    const ParaFormat& f = p.format;
    auto bulletText = [this] {
        m_out += "{\\pntext";
        // m_symbolFont is set, because collectTables saw this bullet paragraph.
        controlWord("f", m_symbolFont);
        // This is the same byte as the "\pntxtb" label below.
        hexByte(0xB7);
        controlWord("tab");
        m_out += '}';
        m_delimit = false;
    };
    if (previous && previous->format == f) {
        if (f.bullet) bulletText();
        return;
    }
    // "\pard" resets paragraph formatting to the defaults, so only non-zero values and non-left
    // alignment follow.
    controlWord("pard");
    if (f.bullet) {
        bulletText();
        m_out += "{\\*\\pn\\pnlvlblt";
        controlWord("pnf", m_symbolFont);
        controlWord("pnindent", 0);
        m_out += "{\\pntxtb\\'b7}}";
        m_delimit = false;
    }
    if (f.firstIndent) controlWord("fi", f.firstIndent);
    if (f.leftIndent) controlWord("li", f.leftIndent);
    if (f.rightIndent) controlWord("ri", f.rightIndent);
    if (f.spaceBefore) controlWord("sb", f.spaceBefore);
    if (f.spaceAfter) controlWord("sa", f.spaceAfter);
    if (f.lineSpacing) {
        controlWord("sl", f.lineSpacing);
        controlWord("slmult", f.lineMultiple ? 1 : 0);
    }
    switch (f.align) {
    case Align::Left: break;
    case Align::Center: controlWord("qc"); break;
    case Align::Right: controlWord("qr"); break;
    case Align::Justify: controlWord("qj"); break;
    }
}

// Only changed attributes are written, and a size of zero or below means the default. With a
// default of 20, a run of size 0 leaves 20 in m_cur, so a following run of size 20 writes no
// "\fs".
void Writer::switchFormat(const CharFormat& target) {
    CharFormat& cur = m_cur.format;
    if (target.color != cur.color) controlWord("cf", colorIndex(target.color));
    if (target.highlight != cur.highlight) controlWord("highlight", colorIndex(target.highlight));
    if (target.bold != cur.bold) controlWord(target.bold ? "b" : "b0");
    if (target.italic != cur.italic) controlWord(target.italic ? "i" : "i0");
    if (target.underline != cur.underline) controlWord(target.underline ? "ul" : "ulnone");
    if (target.strike != cur.strike) controlWord(target.strike ? "strike" : "strike0");
    int font = fontIndex(target);
    if (font != m_cur.font) controlWord("f", font);
    int size = target.halfPoints > 0 ? target.halfPoints : m_options.defaultHalfPoints;
    if (size != cur.halfPoints) controlWord("fs", size);
    // The whole format is replaced. The face and set are compared through m_cur.font, which
    // fontIndex resolved.
    cur = target;
    cur.halfPoints = size;
    m_cur.font = font;
}

// Bytes go as hex, with a line break after every 64 bytes (128 digits).
void Writer::picture(const Picture& picture) {
    m_out += "{\\pict";
    controlWord(picture.kind == Picture::Kind::Png ? "pngblip" : "jpegblip");
    if (picture.widthTwips) controlWord("picwgoal", picture.widthTwips);
    if (picture.heightTwips) controlWord("pichgoal", picture.heightTwips);
    m_out += "\r\n";
    for (size_t i = 0; i < picture.data.size(); ++i) {
        uint8_t b = uint8_t(picture.data[i]);
        m_out += kHex[b >> 4];
        m_out += kHex[b & 15];
        if (i % 64 == 63) m_out += "\r\n";
    }
    m_out += '}';
    m_delimit = false;
}

} // namespace

std::string writeRtf(const RichDocument& document, const RtfWriteOptions& options) {
    return Writer(document, options).run();
}

// The input is read and written again with objects left out. Input that is not RTF gives an empty
// string, while damaged input is written with the text that was recovered.
std::string rtfWithoutObjects(std::string_view rtf) {
    RtfReadResult read = readRtf(rtf);
    if (read.status == RtfStatus::NotRtf) return {};
    RtfWriteOptions options;
    options.objects = false;
    return writeRtf(read.document, options);
}

} // namespace dm::richtext
