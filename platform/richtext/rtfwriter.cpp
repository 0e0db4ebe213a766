// SPDX-License-Identifier: MIT
#include "platform/richtext/rtfwriter.h"

#include "platform/cp949.h"
#include "platform/richtext/rtfreader.h"

#include <algorithm>

namespace dm::richtext {
namespace {

constexpr const char* kHex = "0123456789abcdef";

class Writer {
public:
    Writer(const RichDocument& doc, const RtfWriteOptions& options) : m_doc(doc), m_options(options) {}
    std::string run();

private:
    void collectTables();
    int fontIndex(const CharFormat& c) const;
    int colorIndex(const std::optional<Rgb>& c) const;
    void controlWord(std::string_view word);
    void controlWord(std::string_view word, int param);
    void hexByte(uint8_t b);
    void literal(char c);
    void text(std::u16string_view text);
    void paragraphStart(const Paragraph& p, const Paragraph* previous);
    void switchFormat(const CharFormat& target);
    void picture(const Picture& picture);

    const RichDocument& m_doc;
    const RtfWriteOptions& m_options;
    std::string m_out;
    bool m_delimit = false; // a control word was written; text needs a space first
    std::vector<std::string> m_fonts;
    int m_symbolFont = -1;
    std::vector<Rgb> m_colors;

    struct Current {
        CharFormat format;
        int font = 0;
    } m_cur;
};

std::string Writer::run() {
    collectTables();
    m_out.reserve(256 + m_doc.paragraphs.size() * 16);
    m_out += "{\\rtf1\\ansi\\ansicpg949\\deff0\\deflang1033\\deflangfe1042{\\fonttbl";
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        m_out += "{";
        controlWord("f", int(i));
        controlWord("fnil");
        controlWord("fcharset", int(i) == m_symbolFont ? 2 : 129);
        m_delimit = false;
        m_out += ' ';
        for (char c : cp949::fromUtf8(m_fonts[i])) {
            if (uint8_t(c) >= 0x80 || c == '\\' || c == '{' || c == '}' || c == ';') hexByte(uint8_t(c));
            else m_out += c;
        }
        m_out += ";}";
    }
    m_out += "}\r\n";
    if (!m_colors.empty()) {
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
    for (size_t i = 0; i == 0 || i < m_doc.paragraphs.size(); ++i) {
        const Paragraph& p = m_doc.paragraphs.empty() ? empty : m_doc.paragraphs[i];
        paragraphStart(p, previous);
        if (!previous) {
            controlWord("lang", 1042);
            controlWord("f", 0);
            controlWord("fs", m_options.defaultHalfPoints);
            m_cur.format = CharFormat();
            m_cur.format.halfPoints = m_options.defaultHalfPoints;
        }
        for (const Run& run : p.runs) {
            if (run.picture && !m_options.objects) continue;
            switchFormat(run.format);
            if (run.picture) picture(*run.picture);
            else text(run.text);
        }
        controlWord("par");
        m_out += "\r\n";
        m_delimit = false;
        previous = &p;
    }
    m_out += "}\r\n";
    return std::move(m_out);
}

void Writer::collectTables() {
    auto addFont = [this](const std::string& name) {
        if (std::find(m_fonts.begin(), m_fonts.end(), name) == m_fonts.end()) m_fonts.push_back(name);
    };
    auto addColor = [this](const std::optional<Rgb>& c) {
        if (c && std::find(m_colors.begin(), m_colors.end(), *c) == m_colors.end()) m_colors.push_back(*c);
    };
    bool bullets = false;
    for (const Paragraph& p : m_doc.paragraphs) {
        bullets = bullets || p.format.bullet;
        for (const Run& run : p.runs) {
            if (run.picture && !m_options.objects) continue;
            addFont(run.format.fontName.empty() ? m_options.defaultFont : run.format.fontName);
            addColor(run.format.color);
            addColor(run.format.highlight);
        }
    }
    if (m_fonts.empty()) m_fonts.push_back(m_options.defaultFont);
    if (bullets) {
        m_symbolFont = int(m_fonts.size());
        m_fonts.push_back("Symbol");
    }
}

int Writer::fontIndex(const CharFormat& c) const {
    const std::string& name = c.fontName.empty() ? m_options.defaultFont : c.fontName;
    return int(std::find(m_fonts.begin(), m_fonts.end(), name) - m_fonts.begin());
}

int Writer::colorIndex(const std::optional<Rgb>& c) const {
    if (!c) return 0;
    return int(std::find(m_colors.begin(), m_colors.end(), *c) - m_colors.begin()) + 1;
}

void Writer::controlWord(std::string_view word) {
    m_out += '\\';
    m_out += word;
    m_delimit = true;
}

void Writer::controlWord(std::string_view word, int param) {
    controlWord(word);
    m_out += std::to_string(param);
}

void Writer::hexByte(uint8_t b) {
    m_out += "\\'";
    m_out += kHex[b >> 4];
    m_out += kHex[b & 15];
    m_delimit = false;
}

void Writer::literal(char c) {
    if (m_delimit) m_out += ' ';
    m_delimit = false;
    m_out += c;
}

void Writer::text(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t ch = text[i];
        if (ch == '\\' || ch == '{' || ch == '}') {
            m_out += '\\';
            m_out += char(ch);
            m_delimit = false;
        } else if (ch == '\t') {
            controlWord("tab");
        } else if (ch == kLineSeparator) {
            controlWord("line");
        } else if (ch < 0x20 || ch == 0xFFFC) {
            // control characters and stray object marks have no place in the stream
        } else if (ch < 0x80) {
            literal(char(ch));
        } else if (auto code = (ch >= 0xD800 && ch <= 0xDFFF) ? std::nullopt : cp949::encodeChar(ch)) {
            if (*code > 0xFF) hexByte(uint8_t(*code >> 8));
            hexByte(uint8_t(*code));
        } else {
            // Beyond code page 949 (surrogate halves included): "\uN" with N signed, and one
            // fallback character under "\uc1".
            controlWord("u", int(int16_t(ch)));
            m_out += '?';
            m_delimit = false;
        }
    }
}

void Writer::paragraphStart(const Paragraph& p, const Paragraph* previous) {
    const ParaFormat& f = p.format;
    auto bulletText = [this] {
        m_out += "{\\pntext";
        controlWord("f", m_symbolFont);
        hexByte(0xB7);
        controlWord("tab");
        m_out += '}';
        m_delimit = false;
    };
    if (previous && previous->format == f) {
        if (f.bullet) bulletText();
        return;
    }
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
    cur = target;
    cur.halfPoints = size;
    m_cur.font = font;
}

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

std::string rtfWithoutObjects(std::string_view rtf) {
    RtfReadResult read = readRtf(rtf);
    if (read.status == RtfStatus::NotRtf) return {};
    RtfWriteOptions options;
    options.objects = false;
    return writeRtf(read.document, options);
}

} // namespace dm::richtext
