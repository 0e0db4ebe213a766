// SPDX-License-Identifier: MIT
#include "platform/richtext/rtfreader.h"

#include "platform/cp949.h"
#include "platform/hex.h"
#include "platform/richtext/codepage.h"
#include "platform/richtext/rtftokenizer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

namespace dm::richtext {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

enum class Dest {
    Text,       // body text
    Skip,       // an ignored destination: only braces and "\bin" payloads matter
    FontTable,  // "\fonttbl" and its entries
    ColorTable, // "\colortbl"
    Bullet,     // "{\*\pn ...}": the paragraph numbering definition
    ListText,   // "{\listtext ...}": the number or bullet shown before a list paragraph
    Picture,    // "\pict"
};

struct State {
    Dest dest = Dest::Text;
    CharFormat chr;
    int font = -1; // font number of "\fN"; -1 = none chosen yet
    int uc = 1;    // fallback units after "\uN"
    bool dbch = false; // "\dbch": "\ab", "\ai", "\afs" format the double-byte text
    bool hidden = false; // "\v": hidden text, not shown and not kept
};

struct Font {
    std::string name;
    int codePage = 0; // 0 = the document's code page
};

// Destinations that are read and ignored even when not marked with "\*".
bool isIgnoredDestination(std::string_view w) {
    static constexpr std::array<std::string_view, 40> names = {
        "info", "stylesheet", "listtable", "listoverridetable", "revtbl", "rsidtbl", "generator",
        "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
        "footnote", "annotation", "atnid", "atnauthor", "xe", "tc", "fldinst", "themedata",
        "colorschememapping", "latentstyles", "datastore", "filetbl", "author", "operator", "title",
        "subject", "comment", "doccomm", "keywords", "object", "pntext", "nonshppict", "xmlnstbl",
        "txe", "pgdsctbl"};
    return std::find(names.begin(), names.end(), w) != names.end();
}

class Reader {
public:
    explicit Reader(std::string_view in) : m_tokens(in) {}
    RtfReadResult run();

private:
    State& top() { return m_stack.back(); }
    void groupStart();
    bool groupEnd(); // false once the document's outer group has closed
    void word(const Token& t);
    void textWord(const Token& t);
    void symbol(char c);
    void text(std::string_view bytes);
    void hexByte(uint8_t b);
    void binary(std::string_view bytes);
    bool consumeSkipUnit();

    void flushBytes();
    void appendChars(std::u16string_view chars);
    void appendUnicode(int32_t value);
    void endParagraph();
    int codePageOf(int font) const;
    void selectFont(int font);

    void fontEntryText(std::string_view bytes);
    void commitFontEntry();
    void colorEntryText(std::string_view bytes);
    void pictureWord(const Token& t);
    void pictureHex(std::string_view digits);
    void finishPicture();

    RtfTokenizer m_tokens;
    std::vector<State> m_stack;
    int m_overflowDepth = 0; // groups beyond kMaxGroupDepth, read as ignored
    bool m_groupJustOpened = false;
    bool m_starred = false;
    bool m_damaged = false;

    RichDocument m_doc;
    ParaFormat m_para;
    std::string m_bytes; // text bytes of the current run, decoded on flush
    int m_skip = 0;      // "\uc" fallback units still to skip
    char16_t m_highSurrogate = 0;

    int m_ansiCodePage = 1252;
    int m_defaultFont = 0;
    std::map<int, Font> m_fonts;
    int m_entryFont = -1;
    int m_entryCharset = -1;
    int m_entryCodePage = 0;
    std::string m_entryName;
    bool m_entryOpen = false;

    std::vector<std::optional<Rgb>> m_colors;
    Rgb m_entryColor;
    bool m_entryColorSet = false;

    std::optional<Picture::Kind> m_pictKind;
    Picture m_pict;
    int m_pictScaleX = 100, m_pictScaleY = 100;
    int m_pictNibble = -1;

    bool m_listNumbered = false; // the last "\listtext" showed a number or letter
};

RtfReadResult Reader::run() {
    m_doc.paragraphs.emplace_back();
    bool outerClosed = false;
    while (!outerClosed) {
        Token t = m_tokens.next();
        if (t.kind == TokenKind::End) break;
        if (m_overflowDepth > 0) {
            if (t.kind == TokenKind::GroupStart) ++m_overflowDepth;
            if (t.kind == TokenKind::GroupEnd) --m_overflowDepth;
            continue;
        }
        if (t.kind != TokenKind::Text && t.kind != TokenKind::Hex) flushBytes();
        bool opened = m_groupJustOpened;
        m_groupJustOpened = false;
        switch (t.kind) {
        case TokenKind::GroupStart: groupStart(); break;
        case TokenKind::GroupEnd: outerClosed = !groupEnd(); break;
        case TokenKind::Word:
            if (consumeSkipUnit()) break;
            if (opened || m_starred) {
                // The first word of a group may name a destination.
                std::string_view w = t.word;
                Dest d = top().dest;
                if (d == Dest::Skip) {
                } else if (w == "fonttbl") {
                    top().dest = Dest::FontTable;
                } else if (w == "colortbl") {
                    top().dest = Dest::ColorTable;
                } else if (w == "pn") {
                    top().dest = Dest::Bullet;
                } else if (w == "listtext") {
                    top().dest = Dest::ListText;
                    m_listNumbered = false;
                } else if (w == "pict") {
                    top().dest = Dest::Picture;
                    m_pictKind.reset();
                    m_pict = Picture();
                    m_pictScaleX = m_pictScaleY = 100;
                    m_pictNibble = -1;
                } else if (w == "shppict") {
                    // the picture inside is read as a picture
                } else if (m_starred || isIgnoredDestination(w)) {
                    top().dest = Dest::Skip;
                }
                m_starred = false;
            }
            word(t);
            break;
        case TokenKind::Symbol:
            if (consumeSkipUnit()) break;
            symbol(t.symbol);
            if (t.symbol == '*' && opened) m_groupJustOpened = true;
            break;
        case TokenKind::Hex:
            if (!consumeSkipUnit()) hexByte(t.byte);
            break;
        case TokenKind::Text: text(t.data); break;
        case TokenKind::Binary:
            if (!consumeSkipUnit()) binary(t.data);
            break;
        case TokenKind::End: break;
        }
    }
    flushBytes();
    if (m_highSurrogate) appendChars(u"");
    if (!outerClosed || m_tokens.damaged()) m_damaged = true;
    if (m_doc.paragraphs.size() > 1 && m_doc.paragraphs.back().runs.empty())
        m_doc.paragraphs.pop_back(); // the empty rest after the last "\par"
    else
        m_doc.paragraphs.back().format = m_para;
    return {m_damaged ? RtfStatus::Damaged : RtfStatus::Ok, std::move(m_doc)};
}

bool Reader::consumeSkipUnit() {
    if (m_skip <= 0) return false;
    --m_skip;
    return true;
}

void Reader::groupStart() {
    m_skip = 0;
    if (m_stack.size() >= size_t(kMaxGroupDepth)) {
        m_damaged = true;
        m_overflowDepth = 1;
        return;
    }
    if (m_stack.empty()) {
        State s;
        s.chr.halfPoints = 24;
        m_stack.push_back(s);
    } else {
        m_stack.push_back(top());
    }
    m_groupJustOpened = true;
    m_starred = false;
}

bool Reader::groupEnd() {
    m_skip = 0;
    m_starred = false;
    if (m_stack.size() <= 1) return false; // the document's group: its state stays for the end
    Dest closing = top().dest;
    m_stack.pop_back();
    if (closing == Dest::FontTable) {
        commitFontEntry();
        if (top().dest != Dest::FontTable && top().font >= 0) selectFont(top().font); // "\deff" came first
    }
    if (closing == Dest::Picture && top().dest != Dest::Picture) finishPicture();
    return true;
}

void Reader::word(const Token& t) {
    std::string_view w = t.word;
    Dest d = top().dest;
    if (d == Dest::Skip) return;
    if (w == "uc") {
        if (t.hasParam && t.param >= 0) top().uc = std::min(t.param, 16);
        return;
    }
    if (w == "u") {
        if (!t.hasParam) return;
        if (d == Dest::Text) appendUnicode(t.param);
        if (d == Dest::ListText && t.param >= 0 && t.param < 0x80 && std::isalnum(t.param)) m_listNumbered = true;
        m_skip = top().uc;
        return;
    }
    switch (d) {
    case Dest::Text: textWord(t); return;
    case Dest::FontTable:
        if (w == "f" && t.hasParam) {
            commitFontEntry();
            m_entryOpen = true;
            m_entryFont = t.param;
        } else if (w == "fcharset" && t.hasParam) {
            m_entryCharset = t.param;
        } else if (w == "cpg" && t.hasParam) {
            m_entryCodePage = t.param;
        }
        return;
    case Dest::ColorTable: {
        int v = std::clamp(t.hasParam ? t.param : 0, 0, 255);
        if (w == "red") m_entryColor.r = uint8_t(v);
        else if (w == "green") m_entryColor.g = uint8_t(v);
        else if (w == "blue") m_entryColor.b = uint8_t(v);
        else return;
        m_entryColorSet = true;
        return;
    }
    case Dest::Bullet:
        if (w == "pnlvlblt") m_para.bullet = true;
        return;
    case Dest::Picture: pictureWord(t); return;
    case Dest::ListText:
    case Dest::Skip: return;
    }
}

void Reader::textWord(const Token& t) {
    std::string_view w = t.word;
    CharFormat& c = top().chr;
    bool on = !t.hasParam || t.param != 0;
    int p = t.param;
    if (w == "par" || w == "row") endParagraph();
    else if (w == "pard") {
        m_para = ParaFormat();
        m_listNumbered = false;
    }
    else if (w == "line") appendChars(std::u16string(1, kLineSeparator));
    else if (w == "tab" || w == "cell") appendChars(u"\t");
    else if (w == "v") top().hidden = on;
    else if (w == "plain") {
        top().hidden = false;
        c = CharFormat();
        c.halfPoints = 24;
        selectFont(m_defaultFont);
    } else if (w == "b") c.bold = on;
    else if (w == "i") c.italic = on;
    else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" || w == "ulth" || w == "ulwave")
        c.underline = on;
    else if (w == "ulnone") c.underline = false;
    else if (w == "dbch") top().dbch = true;
    else if (w == "hich" || w == "loch") top().dbch = false;
    else if (w == "ab" && top().dbch) c.bold = on;
    else if (w == "ai" && top().dbch) c.italic = on;
    else if (w == "afs" && top().dbch) {
        if (t.hasParam && p > 0) c.halfPoints = std::min(p, 3276);
    } else if (w == "ls") {
        // a paragraph of a list table list: a bullet unless its list text was a number
        m_para.bullet = t.hasParam && p > 0 && !m_listNumbered;
    }
    else if (w == "strike" || w == "striked") c.strike = on;
    else if (w == "fs") {
        if (t.hasParam && p > 0) c.halfPoints = std::min(p, 3276);
    } else if (w == "f") {
        if (t.hasParam) selectFont(p);
    } else if (w == "cf" || w == "highlight") {
        std::optional<Rgb> color;
        if (t.hasParam && p > 0 && size_t(p) < m_colors.size()) color = m_colors[size_t(p)];
        (w == "cf" ? c.color : c.highlight) = color;
    } else if (w == "ql") m_para.align = Align::Left;
    else if (w == "qc") m_para.align = Align::Center;
    else if (w == "qr") m_para.align = Align::Right;
    else if (w == "qj") m_para.align = Align::Justify;
    else if (w == "li") m_para.leftIndent = p;
    else if (w == "fi") m_para.firstIndent = p;
    else if (w == "ri") m_para.rightIndent = p;
    else if (w == "sb") m_para.spaceBefore = p;
    else if (w == "sa") m_para.spaceAfter = p;
    else if (w == "sl") m_para.lineSpacing = p;
    else if (w == "slmult") m_para.lineMultiple = on;
    else if (w == "ansicpg") {
        if (t.hasParam && p > 0) m_ansiCodePage = p;
    } else if (w == "deff") {
        m_defaultFont = p;
        if (top().font < 0) top().font = p;
    } else if (w == "mac") m_ansiCodePage = 10000;
    else if (w == "pc") m_ansiCodePage = 437;
    else if (w == "pca") m_ansiCodePage = 850;
    else if (w == "bullet") appendChars(u"\u2022");
    else if (w == "emdash") appendChars(u"\u2014");
    else if (w == "endash") appendChars(u"\u2013");
    else if (w == "lquote") appendChars(u"\u2018");
    else if (w == "rquote") appendChars(u"\u2019");
    else if (w == "ldblquote") appendChars(u"\u201C");
    else if (w == "rdblquote") appendChars(u"\u201D");
}

void Reader::symbol(char c) {
    Dest d = top().dest;
    if (c == '*') {
        m_starred = true;
        return;
    }
    bool literal = c == '\\' || c == '{' || c == '}';
    if (d == Dest::FontTable && literal) {
        fontEntryText(std::string_view(&c, 1));
        return;
    }
    if (d != Dest::Text) return;
    if (literal) m_bytes += c;
    else if (c == '~') appendChars(u"\u00A0");
    else if (c == '_') appendChars(u"\u2011");
    else if (c == '\n') endParagraph();
}

void Reader::text(std::string_view bytes) {
    while (m_skip > 0 && !bytes.empty()) {
        --m_skip;
        bytes.remove_prefix(1);
    }
    if (bytes.empty()) return;
    switch (top().dest) {
    case Dest::Text: m_bytes += bytes; break;
    case Dest::FontTable: fontEntryText(bytes); break;
    case Dest::ColorTable: colorEntryText(bytes); break;
    case Dest::Picture: pictureHex(bytes); break;
    case Dest::ListText:
        for (char c : bytes) m_listNumbered = m_listNumbered || std::isalnum(uint8_t(c));
        break;
    default: break;
    }
}

void Reader::hexByte(uint8_t b) {
    char c = char(b);
    if (top().dest == Dest::Text) m_bytes += c;
    else if (top().dest == Dest::FontTable) fontEntryText(std::string_view(&c, 1));
}

void Reader::binary(std::string_view bytes) {
    if (top().dest == Dest::Picture) {
        m_pict.data += bytes;
        m_pictNibble = -1;
    }
}

int Reader::codePageOf(int font) const {
    auto it = m_fonts.find(font);
    if (it != m_fonts.end() && it->second.codePage) return it->second.codePage;
    return m_ansiCodePage;
}

void Reader::selectFont(int font) {
    top().font = font;
    auto it = m_fonts.find(font);
    top().chr.fontName = it != m_fonts.end() ? it->second.name : std::string();
}

void Reader::flushBytes() {
    if (m_bytes.empty()) return;
    std::u16string chars = decodeCodePage(m_bytes, codePageOf(top().font));
    m_bytes.clear();
    appendChars(chars);
}

void Reader::appendChars(std::u16string_view chars) {
    if (top().hidden) {
        m_highSurrogate = 0;
        return;
    }
    std::u16string clean;
    if (m_highSurrogate) {
        clean += kReplacement; // a high surrogate that no low one followed
        m_highSurrogate = 0;
    }
    for (char16_t ch : chars)
        if (ch >= 0x20 || ch == '\t') clean += ch;
    if (!clean.empty()) m_doc.appendText(clean, top().chr);
}

void Reader::appendUnicode(int32_t value) {
    flushBytes();
    if (value < 0) value += 0x10000;
    if (value < 0 || value > 0x10FFFF) value = kReplacement;
    if (value >= 0xD800 && value <= 0xDBFF) {
        if (m_highSurrogate) appendChars(u"");
        m_highSurrogate = char16_t(value);
        return;
    }
    std::u16string out;
    if (value >= 0xDC00 && value <= 0xDFFF) {
        if (m_highSurrogate) {
            out = {m_highSurrogate, char16_t(value)};
            m_highSurrogate = 0;
        } else {
            out = std::u16string(1, kReplacement);
        }
    } else if (value > 0xFFFF) {
        value -= 0x10000;
        out = {char16_t(0xD800 + (value >> 10)), char16_t(0xDC00 + (value & 0x3FF))};
    } else {
        out = std::u16string(1, char16_t(value));
    }
    appendChars(out); // also ends a high surrogate that no low one followed
}

void Reader::endParagraph() {
    flushBytes();
    m_doc.paragraphs.back().format = m_para;
    m_doc.paragraphs.emplace_back();
}

void Reader::fontEntryText(std::string_view bytes) {
    for (char c : bytes) {
        if (c == ';') {
            commitFontEntry();
            continue;
        }
        m_entryOpen = true;
        m_entryName += c;
    }
}

void Reader::commitFontEntry() {
    if (!m_entryOpen) return;
    int codePage = m_entryCodePage ? m_entryCodePage : codePageOfCharset(m_entryCharset);
    Font font;
    font.codePage = codePage;
    // Face names of symbol character sets are plain text of the document's code page.
    bool symbols = codePage == kCodePageSymbol;
    std::u16string name = decodeCodePage(m_entryName, codePage && !symbols ? codePage : m_ansiCodePage);
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    font.name = cp949::utf16ToUtf8(name);
    if (symbols && font.name == "Symbol") font.codePage = kCodePageSymbolFont;
    if (m_entryFont >= 0) m_fonts[m_entryFont] = std::move(font);
    m_entryOpen = false;
    m_entryFont = -1;
    m_entryCharset = -1;
    m_entryCodePage = 0;
    m_entryName.clear();
}

void Reader::colorEntryText(std::string_view bytes) {
    for (char c : bytes) {
        if (c != ';') continue;
        m_colors.push_back(m_entryColorSet ? std::optional<Rgb>(m_entryColor) : std::nullopt);
        m_entryColor = Rgb();
        m_entryColorSet = false;
    }
}

void Reader::pictureWord(const Token& t) {
    std::string_view w = t.word;
    int p = t.hasParam ? t.param : 0;
    if (w == "pngblip") m_pictKind = Picture::Kind::Png;
    else if (w == "jpegblip") m_pictKind = Picture::Kind::Jpeg;
    else if (w == "picwgoal") m_pict.widthTwips = std::max(p, 0);
    else if (w == "pichgoal") m_pict.heightTwips = std::max(p, 0);
    else if (w == "picscalex") m_pictScaleX = std::clamp(p, 1, 1000);
    else if (w == "picscaley") m_pictScaleY = std::clamp(p, 1, 1000);
}

void Reader::pictureHex(std::string_view digits) {
    for (char c : digits) {
        int v = hexDigitValue(c);
        if (v < 0) continue;
        if (m_pictNibble < 0) {
            m_pictNibble = v;
        } else {
            m_pict.data += char(m_pictNibble << 4 | v);
            m_pictNibble = -1;
        }
    }
}

void Reader::finishPicture() {
    if (!m_pictKind || m_pict.data.empty()) return; // other picture kinds are dropped
    m_pict.kind = *m_pictKind;
    m_pict.widthTwips = int(int64_t(m_pict.widthTwips) * m_pictScaleX / 100);
    m_pict.heightTwips = int(int64_t(m_pict.heightTwips) * m_pictScaleY / 100);
    Run run;
    run.format = top().chr;
    run.picture = std::move(m_pict);
    m_doc.paragraphs.back().runs.push_back(std::move(run));
    m_pict = Picture();
    m_pictKind.reset();
}

} // namespace

RtfReadResult readRtf(std::string_view rtf) {
    if (rtf.substr(0, 5) != "{\\rtf") {
        RtfReadResult result;
        result.document.paragraphs.emplace_back();
        return result;
    }
    return Reader(rtf).run();
}

} // namespace dm::richtext
