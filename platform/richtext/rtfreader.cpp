// SPDX-License-Identifier: MIT
#include "platform/richtext/rtfreader.h"

#include "platform/cp949.h"
#include "platform/hex.h"
#include "platform/richtext/codepage.h"
#include "platform/richtext/rtftokenizer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>

namespace dm::richtext {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

enum class Dest : uint8_t {
    Text,         // body text
    Skip,         // an ignored destination: only braces and "\bin" payloads matter
    FontTable,    // "\fonttbl" and its entries
    ColorTable,   // "\colortbl"
    Bullet,       // "{\*\pn ...}": the paragraph numbering definition
    ListText,     // "{\listtext ...}", "{\pntext ...}": the label shown before a list paragraph
    Picture,      // "\pict"
    ListTable,    // "\listtable": list definitions, for the labels no "\listtext" gives
    LevelText,    // "{\leveltext ...}" of a list level: the label's template
    ListOverride, // "\listoverridetable": the list each "\lsN" stands for
    TableProps,   // "{\*\nesttableprops ...}": only its "\nestrow" matters
    Upr,          // "{\upr{ANSI}{\*\ud{Unicode}}}": only the "\ud" part is read
};

struct State {
    Dest dest = Dest::Text;
    Dest beforeUpr = Dest::Text; // where "\ud" inside "\upr" returns to
    CharFormat chr;
    int font = -1; // font number of "\fN"; -1 = none chosen yet
    int uc = 1;    // fallback units after "\uN"
    bool dbch = false; // "\dbch": "\ab", "\ai", "\afs" format the double-byte text
    bool hidden = false; // "\v": hidden text, not shown and not kept
};

struct Font {
    std::string name;
    int codePage = 0; // 0 = the document's code page
    int charset = -1; // "\fcharsetN" as written; -1 = none
};

// What the label before a list paragraph turned out to be.
enum class Label { None, Empty, Bullet, Number };

constexpr size_t kListLevels = 9;
constexpr size_t kMaxLabel = 64; // a computed label; real ones are a few characters

struct ListLevel {
    int format = 0;      // "\levelnfcN": 0 1 2 3 4 …, 23 bullet, 24 가나다, 25 ㄱㄴㄷ, 255 none
    int startAt = 1;     // "\levelstartatN"
    int follow = 0;      // "\levelfollowN": 0 tab, 1 space, 2 nothing
    std::u16string text; // "\leveltext": its length, then the label with level numbers as U+0000..U+0008
};

struct ListDef {
    std::vector<ListLevel> levels;
};

struct ListCounters {
    std::array<int, kListLevels> value{};
    std::array<bool, kListLevels> started{};
};

// Destinations that are read and ignored even when not marked with "\*".
bool isIgnoredDestination(std::string_view w) {
    static constexpr std::string_view names[] = {
        "info", "stylesheet", "revtbl", "rsidtbl", "generator", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "annotation", "atnid", "atnauthor", "xe", "tc",
        "fldinst", "themedata", "colorschememapping", "latentstyles", "datastore", "filetbl", "author",
        "operator", "title", "subject", "comment", "doccomm", "keywords", "object", "nonshppict", "xmlnstbl",
        "txe", "pgdsctbl", "nonesttables", "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn"};
    return std::find(std::begin(names), std::end(names), w) != std::end(names);
}

// Paragraph words that a list label group must not apply to the paragraph it stands before.
bool isParagraphWord(std::string_view w) {
    static constexpr std::string_view names[] = {"par", "pard", "row", "nestrow", "line", "cell", "nestcell",
                                                 "ls", "ilvl", "ql", "qc", "qr", "qj", "li", "fi", "ri", "sb",
                                                 "sa", "sl", "slmult", "chftn"};
    return std::find(std::begin(names), std::end(names), w) != std::end(names);
}

// Whitespace and at most one "*" between "{" and the group's first control word.
bool isOpeningFiller(std::string_view text) {
    int stars = 0;
    for (char c : text) {
        if (c == '*') ++stars;
        else if (c != ' ' && c != '\t') return false;
    }
    return stars <= 1;
}

// A control word compared with a literal of known length, without a call to memcmp.
template <size_t N>
bool is(std::string_view w, const char (&literal)[N]) {
    return w.size() == N - 1 && std::memcmp(w.data(), literal, N - 1) == 0;
}

char16_t specialChar(std::string_view w) {
    if (w == "bullet") return 0x2022;
    if (w == "emdash") return 0x2014;
    if (w == "endash") return 0x2013;
    if (w == "lquote") return 0x2018;
    if (w == "rquote") return 0x2019;
    if (w == "ldblquote") return 0x201C;
    if (w == "rdblquote") return 0x201D;
    return 0;
}

// Letters and digits of the scripts list labels are written in ("1.", "a)", "IV", "가.", "①", "一").
bool isLabelLetterOrDigit(char16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x4FF) ||
           (c >= 0x2160 && c <= 0x2188) || (c >= 0x2460 && c <= 0x24FF) || (c >= 0x3131 && c <= 0x318E) ||
           (c >= 0x3200 && c <= 0x32FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A);
}

Label labelKind(std::u16string_view label) {
    std::u16string shown;
    for (char16_t c : label)
        if (c != ' ' && c != '\t' && c != 0xA0 && c != 0x3000) shown += c;
    if (shown.empty()) return Label::Empty;
    if (shown == u"o") return Label::Bullet; // the usual second-level bullet
    for (char16_t c : shown)
        if (isLabelLetterOrDigit(c)) return Label::Number;
    return Label::Bullet; // •, ·, ■, a symbol font's U+F0xx, U+FFFD for a bullet a writer could not name ...
}

// A label as text like any other: no control characters but the tab, no surrogate halves
// without their partner.
std::u16string cleanLabel(std::u16string_view label) {
    std::u16string clean;
    for (size_t i = 0; i < label.size(); ++i) {
        char16_t c = label[i];
        bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
        if (high && i + 1 < label.size() && label[i + 1] >= 0xDC00 && label[i + 1] <= 0xDFFF) {
            clean += {c, label[++i]};
        } else if (high || low) {
            clean += kReplacement;
        } else if (c >= 0x20 || c == '\t') {
            clean += c;
        }
    }
    return clean;
}

std::u16string decimal(int n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

std::u16string roman(int n, bool upper) {
    if (n <= 0 || n >= 4000) return decimal(n);
    static constexpr std::pair<int, std::u16string_view> parts[] = {
        {1000, u"m"}, {900, u"cm"}, {500, u"d"}, {400, u"cd"}, {100, u"c"}, {90, u"xc"}, {50, u"l"},
        {40, u"xl"},  {10, u"x"},   {9, u"ix"},  {5, u"v"},    {4, u"iv"},  {1, u"i"}};
    std::u16string out;
    for (const auto& [value, letters] : parts)
        for (; n >= value; n -= value) out += letters;
    if (upper)
        for (char16_t& c : out) c = char16_t(c - 'a' + 'A');
    return out;
}

// a … z, then aa … zz, aaa … zzz; beyond that the number itself.
std::u16string letters(int n, bool upper) {
    if (n <= 0 || n > 26 * 3) return decimal(n);
    return std::u16string(size_t((n - 1) / 26 + 1), char16_t((upper ? 'A' : 'a') + (n - 1) % 26));
}

// A level's number in its "\levelnfc" format.
std::u16string listNumber(int n, int format) {
    static constexpr char16_t ganada[] = u"가나다라마바사아자차카타파하";
    static constexpr char16_t chosung[] = u"ㄱㄴㄷㄹㅁㅂㅅㅇㅈㅊㅋㅌㅍㅎ";
    switch (format) {
    case 1: return roman(n, true);
    case 2: return roman(n, false);
    case 3: return letters(n, true);
    case 4: return letters(n, false);
    case 14:
    case 19: {
        std::u16string out = decimal(n);
        for (char16_t& c : out)
            if (c >= '0' && c <= '9') c = char16_t(c - '0' + 0xFF10);
        return out;
    }
    case 18: return n >= 1 && n <= 20 ? std::u16string(1, char16_t(0x2460 + n - 1)) : decimal(n);
    case 22: return n >= 0 && n < 10 ? u"0" + decimal(n) : decimal(n);
    case 23:
    case 255: return {};
    case 24: return n >= 1 ? std::u16string(1, ganada[(n - 1) % 14]) : decimal(n);
    case 25: return n >= 1 ? std::u16string(1, chosung[(n - 1) % 14]) : decimal(n);
    default: return decimal(n);
    }
}

class Reader {
public:
    explicit Reader(std::string_view in) : m_tokens(in) {}
    RtfReadResult run();

private:
    State& top() { return m_stack.back(); }
    bool groupOpening(const Token& t);
    bool openDestination(std::string_view w);
    void groupStart();
    bool groupEnd(); // false once the document's outer group has closed
    void groupClosed(Dest closing, Dest parent);
    void word(const Token& t);
    void textWord(const Token& t);
    void plain();
    void listTableWord(const Token& t);
    void listOverrideWord(const Token& t);
    void symbol(char c);
    void text(std::string_view bytes);
    void hexByte(uint8_t b);
    void binary(std::string_view bytes);
    bool consumeSkipUnit();

    void flushBytes();
    void appendChars(std::u16string_view chars);
    void appendUnicode(int32_t value);
    void endParagraph();
    void finishParagraph();
    int codePageOf(int font) const;
    void selectFont(int font);

    void fontEntryText(std::string_view bytes);
    void commitFontEntry();
    void colorEntryText(std::string_view bytes);
    void pictureWord(const Token& t);
    void pictureHex(std::string_view digits);
    void finishPicture();
    void finishLabel(bool inText);
    void finishLevelText();
    std::u16string listLabel(int ls, int level, Label& kind);

    RtfTokenizer m_tokens;
    std::vector<State> m_stack;
    // Groups nested deeper than kMaxGroupDepth share the innermost kept group's state; only
    // their destinations are kept (one byte each), and the kept state is restored on the way out.
    std::vector<Dest> m_deepDests;
    State m_deepSaved;
    bool m_groupJustOpened = false;
    bool m_starred = false;
    std::string m_heldText; // whitespace after "{", text unless a destination word follows
    bool m_damaged = false;

    RichDocument m_doc;
    ParaFormat m_para;
    std::string m_bytes; // text bytes of the current run, decoded on flush
    std::u16string m_chars; // the decoded run (kept for its buffer)
    size_t m_runsPerParagraph = 4; // the runs of the last paragraph, at least 4
    int m_skip = 0;      // "\uc" fallback units still to skip
    char16_t m_highSurrogate = 0;
    int m_footnotes = 0; // "\chftn" marks so far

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

    // Lists: the label group of the current paragraph, its "\lsN" and "\ilvlN", and the tables.
    Label m_paraLabel = Label::None;
    std::u16string m_labelText;
    CharFormat m_labelFormat;
    int m_ls = 0;
    int m_ilvl = 0;
    std::vector<ListDef> m_lists;
    std::map<int, size_t> m_listById; // "\listidN" -> m_lists index
    int m_levelIndex = -1;            // the level of m_lists.back() being read
    std::u16string m_levelChars;
    std::map<int, int> m_listOfLs; // "\lsN" -> "\listidN"
    int m_overrideLs = 0, m_overrideList = 0;
    bool m_overrideHasList = false;
    std::map<int, ListCounters> m_counters; // per "\lsN"
};

RtfReadResult Reader::run() {
    m_doc.paragraphs.emplace_back();
    bool outerClosed = false;
    while (!outerClosed) {
        Token t = m_tokens.next();
        if (t.kind == TokenKind::End) break;
        if (t.kind != TokenKind::Text && t.kind != TokenKind::Hex) flushBytes();
        if (m_groupJustOpened && groupOpening(t)) continue;
        switch (t.kind) {
        case TokenKind::GroupStart: groupStart(); break;
        case TokenKind::GroupEnd: outerClosed = !groupEnd(); break;
        case TokenKind::Word:
            if (!consumeSkipUnit()) word(t);
            break;
        case TokenKind::Symbol:
            if (!consumeSkipUnit()) symbol(t.symbol);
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
        // Text that follows in the same destination is taken as one run, not byte by byte.
        if ((t.kind == TokenKind::Text || t.kind == TokenKind::Hex) && m_skip == 0 &&
            (top().dest == Dest::Text || top().dest == Dest::ListText))
            m_tokens.appendTextRun(m_bytes);
    }
    flushBytes();
    if (m_highSurrogate) appendChars(u"");
    if (!outerClosed || m_tokens.damaged()) m_damaged = true;
    if (m_doc.paragraphs.size() > 1 && m_doc.paragraphs.back().runs.empty())
        m_doc.paragraphs.pop_back(); // the empty rest after the last "\par"
    else
        finishParagraph();
    return {m_damaged ? RtfStatus::Damaged : RtfStatus::Ok, std::move(m_doc)};
}

// Between "{" and the group's first control word, whitespace and a "*" (as "\*" or, from some
// writers, as text) are held: a destination word drops them, anything else makes them text.
// True when the token was held.
bool Reader::groupOpening(const Token& t) {
    if (t.kind == TokenKind::Text && isOpeningFiller(t.data)) {
        if (t.data.find('*') != std::string_view::npos) m_starred = true;
        m_heldText += t.data;
        return true;
    }
    if (t.kind == TokenKind::Symbol && t.symbol == '*') {
        m_starred = true;
        return true;
    }
    m_groupJustOpened = false;
    bool destination = t.kind == TokenKind::Word && openDestination(t.word);
    m_starred = false;
    if (!destination && !m_heldText.empty()) {
        text(m_heldText);
        if (t.kind != TokenKind::Text && t.kind != TokenKind::Hex) flushBytes();
    }
    m_heldText.clear();
    return false;
}

// The first word of a group may name a destination; true when it did.
bool Reader::openDestination(std::string_view w) {
    State& s = top();
    switch (s.dest) {
    case Dest::Skip: return true;
    case Dest::Upr:
        s.dest = w == "ud" ? s.beforeUpr : Dest::Skip;
        return true;
    case Dest::ListTable:
        if (w == "list" || w == "listlevel") return false; // read by listTableWord
        if (w == "leveltext") {
            s.dest = Dest::LevelText;
            m_levelChars.clear();
        } else {
            s.dest = Dest::Skip; // level numbers, list names, list pictures
        }
        return true;
    default: break;
    }
    if (w == "fonttbl") {
        s.dest = Dest::FontTable;
    } else if (w == "colortbl") {
        s.dest = Dest::ColorTable;
    } else if (w == "pn") {
        s.dest = Dest::Bullet;
    } else if (w == "listtext" || w == "pntext") {
        s.dest = Dest::ListText;
        m_labelText.clear();
    } else if (w == "pict") {
        s.dest = Dest::Picture;
        m_pictKind.reset();
        m_pict = Picture();
        m_pictScaleX = m_pictScaleY = 100;
        m_pictNibble = -1;
    } else if (w == "listtable") {
        s.dest = Dest::ListTable;
    } else if (w == "listoverridetable") {
        s.dest = Dest::ListOverride;
    } else if (w == "nesttableprops") {
        s.dest = Dest::TableProps;
    } else if (w == "upr") {
        s.beforeUpr = s.dest;
        s.dest = Dest::Upr;
    } else if (w == "shppict" || w == "rtf") {
        // the picture inside is read as a picture; the document's own group
    } else if (m_starred || isIgnoredDestination(w)) {
        s.dest = Dest::Skip;
    } else {
        return false;
    }
    return true;
}

bool Reader::consumeSkipUnit() {
    if (m_skip <= 0) return false;
    --m_skip;
    return true;
}

void Reader::groupStart() {
    m_skip = 0;
    m_groupJustOpened = true;
    m_starred = false;
    if (m_stack.empty()) {
        State s;
        s.chr.halfPoints = 24;
        m_stack.push_back(s);
    } else if (m_stack.size() >= size_t(kMaxGroupDepth)) {
        if (m_deepDests.empty()) m_deepSaved = top();
        m_deepDests.push_back(top().dest);
    } else {
        m_stack.push_back(top());
    }
}

bool Reader::groupEnd() {
    m_skip = 0;
    m_starred = false;
    Dest closing = top().dest;
    if (!m_deepDests.empty()) {
        Dest parent = m_deepDests.back();
        m_deepDests.pop_back();
        if (m_deepDests.empty()) top() = m_deepSaved;
        else top().dest = parent;
        groupClosed(closing, parent);
        return true;
    }
    if (m_stack.size() <= 1) return false; // the document's group: its state stays for the end
    m_stack.pop_back();
    groupClosed(closing, top().dest);
    return true;
}

void Reader::groupClosed(Dest closing, Dest parent) {
    switch (closing) {
    case Dest::FontTable:
        commitFontEntry();
        if (parent != Dest::FontTable && top().font >= 0) selectFont(top().font); // "\deff" came first
        break;
    case Dest::Picture:
        if (parent != Dest::Picture) finishPicture();
        break;
    case Dest::ListText:
        if (parent != Dest::ListText) finishLabel(parent == Dest::Text);
        break;
    case Dest::LevelText:
        if (parent != Dest::LevelText) finishLevelText();
        break;
    default: break;
    }
}

void Reader::word(const Token& t) {
    std::string_view w = t.word;
    Dest d = top().dest;
    if (d == Dest::Skip || d == Dest::Upr) return;
    if (is(w, "uc")) {
        if (t.hasParam && t.param >= 0) top().uc = std::min(t.param, 16);
        return;
    }
    if (is(w, "u")) {
        if (!t.hasParam) return;
        if (d == Dest::Text || d == Dest::ListText || d == Dest::LevelText) appendUnicode(t.param);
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
        if (!isParagraphWord(w)) textWord(t); // the label's own font and format
        return;
    case Dest::ListTable: listTableWord(t); return;
    case Dest::ListOverride: listOverrideWord(t); return;
    case Dest::TableProps:
        if (w == "nestrow") endParagraph();
        return;
    case Dest::LevelText:
    case Dest::Skip:
    case Dest::Upr: return;
    }
}

void Reader::plain() {
    top().hidden = false;
    top().chr = CharFormat();
    top().chr.halfPoints = 24;
    selectFont(m_defaultFont);
}

void Reader::textWord(const Token& t) {
    std::string_view w = t.word;
    CharFormat& c = top().chr;
    bool on = !t.hasParam || t.param != 0;
    int p = t.param;
    if (is(w, "par") || is(w, "row") || is(w, "nestrow")) endParagraph();
    else if (is(w, "pard")) {
        m_para = ParaFormat();
        m_ls = 0;
        m_ilvl = 0;
    }
    else if (is(w, "line")) appendChars(std::u16string(1, kLineSeparator));
    else if (is(w, "tab") || is(w, "cell") || is(w, "nestcell")) appendChars(u"\t");
    else if (is(w, "v")) top().hidden = on;
    else if (is(w, "plain")) plain();
    else if (is(w, "b")) c.bold = on;
    else if (is(w, "i")) c.italic = on;
    else if (is(w, "ul") || is(w, "uld") || is(w, "uldb") || is(w, "ulw") || is(w, "uldash") || is(w, "ulth") || is(w, "ulwave"))
        c.underline = on;
    else if (is(w, "ulnone")) c.underline = false;
    else if (is(w, "dbch")) top().dbch = true;
    else if (is(w, "hich") || is(w, "loch")) top().dbch = false;
    else if (is(w, "ab") && top().dbch) c.bold = on;
    else if (is(w, "ai") && top().dbch) c.italic = on;
    else if (is(w, "afs") && top().dbch) {
        if (t.hasParam && p > 0) c.halfPoints = std::min(p, 3276);
    } else if (is(w, "ls")) m_ls = t.hasParam ? p : 0;
    else if (is(w, "ilvl")) m_ilvl = std::clamp(p, 0, int(kListLevels) - 1);
    else if (is(w, "strike") || is(w, "striked")) c.strike = on;
    else if (is(w, "fs")) {
        if (t.hasParam && p > 0) c.halfPoints = std::min(p, 3276);
    } else if (is(w, "f")) {
        if (t.hasParam) selectFont(p);
    } else if (is(w, "cf") || is(w, "highlight")) {
        std::optional<Rgb> color;
        if (t.hasParam && p > 0 && size_t(p) < m_colors.size()) color = m_colors[size_t(p)];
        (is(w, "cf") ? c.color : c.highlight) = color;
    } else if (is(w, "ql")) m_para.align = Align::Left;
    else if (is(w, "qc")) m_para.align = Align::Center;
    else if (is(w, "qr")) m_para.align = Align::Right;
    else if (is(w, "qj")) m_para.align = Align::Justify;
    else if (is(w, "li")) m_para.leftIndent = p;
    else if (is(w, "fi")) m_para.firstIndent = p;
    else if (is(w, "ri")) m_para.rightIndent = p;
    else if (is(w, "sb")) m_para.spaceBefore = p;
    else if (is(w, "sa")) m_para.spaceAfter = p;
    else if (is(w, "sl")) m_para.lineSpacing = p;
    else if (is(w, "slmult")) m_para.lineMultiple = on;
    else if (is(w, "ansicpg")) {
        if (t.hasParam && p > 0) m_ansiCodePage = p;
    } else if (is(w, "deff")) {
        m_defaultFont = p;
        if (top().font < 0) top().font = p;
    } else if (is(w, "mac")) m_ansiCodePage = 10000;
    else if (is(w, "pc")) m_ansiCodePage = 437;
    else if (is(w, "pca")) m_ansiCodePage = 850;
    else if (is(w, "chftn")) appendChars(decimal(++m_footnotes)); // the footnote's number where it is anchored
    else if (char16_t special = specialChar(w)) appendChars(std::u16string_view(&special, 1));
}

void Reader::listTableWord(const Token& t) {
    std::string_view w = t.word;
    int p = t.hasParam ? t.param : 0;
    if (w == "list") {
        m_lists.emplace_back();
        m_levelIndex = -1;
        return;
    }
    if (m_lists.empty()) return;
    ListDef& list = m_lists.back();
    if (w == "listid") {
        m_listById[p] = m_lists.size() - 1;
    } else if (w == "listlevel") {
        m_levelIndex = -1;
        if (list.levels.size() < kListLevels) {
            list.levels.emplace_back();
            m_levelIndex = int(list.levels.size()) - 1;
        }
    } else if (m_levelIndex >= 0) {
        ListLevel& level = list.levels[size_t(m_levelIndex)];
        if (w == "levelnfc" || w == "levelnfcn") level.format = p;
        else if (w == "levelstartat") level.startAt = std::clamp(p, 0, 32767);
        else if (w == "levelfollow") level.follow = p;
    }
}

void Reader::listOverrideWord(const Token& t) {
    std::string_view w = t.word;
    int p = t.hasParam ? t.param : 0;
    if (w == "listoverride") {
        m_overrideLs = 0;
        m_overrideHasList = false;
        return;
    }
    if (w == "listid") {
        m_overrideList = p;
        m_overrideHasList = true;
    } else if (w == "ls") {
        m_overrideLs = p;
    } else {
        return;
    }
    if (m_overrideHasList && m_overrideLs > 0) m_listOfLs[m_overrideLs] = m_overrideList;
}

void Reader::symbol(char c) {
    Dest d = top().dest;
    if (c == '*') return; // only right after "{" does it mark a destination
    bool literal = c == '\\' || c == '{' || c == '}';
    if (d == Dest::FontTable && literal) {
        fontEntryText(std::string_view(&c, 1));
        return;
    }
    if (d != Dest::Text && d != Dest::ListText && d != Dest::LevelText) return;
    if (literal) m_bytes += c;
    else if (c == '~') appendChars(u"\u00A0");
    else if (c == '_') appendChars(u"\u2011");
    else if (c == '\n' && d == Dest::Text) endParagraph();
}

void Reader::text(std::string_view bytes) {
    while (m_skip > 0 && !bytes.empty()) {
        --m_skip;
        bytes.remove_prefix(1);
    }
    if (bytes.empty()) return;
    switch (top().dest) {
    case Dest::Text:
    case Dest::ListText:
    case Dest::LevelText: m_bytes += bytes; break;
    case Dest::FontTable: fontEntryText(bytes); break;
    case Dest::ColorTable: colorEntryText(bytes); break;
    case Dest::Picture: pictureHex(bytes); break;
    default: break;
    }
}

void Reader::hexByte(uint8_t b) {
    char c = char(b);
    switch (top().dest) {
    case Dest::Text:
    case Dest::ListText: m_bytes += c; break;
    case Dest::LevelText:
        if (b < 0x20) { // a level number's place, whatever the code page
            flushBytes();
            m_levelChars += char16_t(b);
        } else {
            m_bytes += c;
        }
        break;
    case Dest::FontTable: fontEntryText(std::string_view(&c, 1)); break;
    default: break;
    }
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
    top().chr.fontCharset = it != m_fonts.end() ? it->second.charset : -1;
}

void Reader::flushBytes() {
    if (m_bytes.empty()) return;
    if (top().dest == Dest::Text && !top().hidden && !m_highSurrogate) {
        // Body text is decoded straight into the paragraph's last run, or a new one when the
        // format changed: no copy in between. Control characters other than tab are no text.
        // Paragraphs of a document tend to be alike: room for as many runs as the last one had.
        std::u16string& text = m_doc.textRunAtEnd(top().chr, m_runsPerParagraph);
        const size_t from = text.size();
        appendDecoded(m_bytes, codePageOf(top().font), text);
        m_bytes.clear();
        text.erase(std::remove_if(text.begin() + std::ptrdiff_t(from), text.end(),
                                  [](char16_t ch) { return ch < 0x20 && ch != '\t'; }),
                   text.end());
        if (text.empty()) m_doc.paragraphs.back().runs.pop_back(); // a run of nothing but control characters
        return;
    }
    m_chars.clear();
    appendDecoded(m_bytes, codePageOf(top().font), m_chars);
    m_bytes.clear();
    appendChars(m_chars);
}

void Reader::appendChars(std::u16string_view chars) {
    Dest d = top().dest;
    if (d == Dest::LevelText) {
        m_levelChars.append(chars.substr(0, 256 - std::min<size_t>(m_levelChars.size(), 256)));
        return;
    }
    if (top().hidden) {
        m_highSurrogate = 0;
        return;
    }
    bool control = std::any_of(chars.begin(), chars.end(), [](char16_t ch) { return ch < 0x20 && ch != '\t'; });
    std::u16string clean;
    if (m_highSurrogate || control) {
        if (m_highSurrogate) clean += kReplacement; // a high surrogate that no low one followed
        m_highSurrogate = 0;
        for (char16_t ch : chars)
            if (ch >= 0x20 || ch == '\t') clean += ch;
        chars = clean;
    }
    if (chars.empty()) return;
    if (d == Dest::ListText) {
        if (m_labelText.empty()) m_labelFormat = top().chr;
        m_labelText += chars;
        return;
    }
    m_doc.appendText(chars, top().chr);
}

void Reader::appendUnicode(int32_t value) {
    flushBytes();
    if (value < 0) value += 0x10000;
    if (value < 0 || value > 0x10FFFF) value = kReplacement;
    if (top().dest != Dest::Text && value <= 0xFFFF) {
        // Labels take their units as they come and are made clean text when used.
        char16_t unit = char16_t(value);
        appendChars(std::u16string_view(&unit, 1));
        return;
    }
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
    finishParagraph();
    m_runsPerParagraph = std::clamp<size_t>(m_doc.paragraphs.back().runs.size(), 4, 64);
    m_doc.paragraphs.emplace_back();
}

// Gives the last paragraph its format. A list paragraph ("\lsN") whose label no group gave gets
// it from the list table: a number goes in front of its text, a bullet makes it a bullet
// paragraph; a list the table does not describe is shown with bullets.
void Reader::finishParagraph() {
    Paragraph& p = m_doc.paragraphs.back();
    p.format = m_para;
    if (m_ls > 0) {
        Label kind = Label::Bullet;
        std::u16string label = listLabel(m_ls, m_ilvl, kind);
        if (m_paraLabel == Label::None) {
            m_paraLabel = kind;
            if (kind == Label::Number) {
                if (!p.runs.empty() && !p.runs.front().picture) {
                    p.runs.front().text.insert(0, label);
                } else {
                    Run run;
                    run.text = std::move(label);
                    run.format = p.runs.empty() ? top().chr : p.runs.front().format;
                    p.runs.insert(p.runs.begin(), std::move(run));
                }
            }
        }
        p.format.bullet = m_paraLabel == Label::Bullet;
    } else if (m_paraLabel == Label::Bullet) {
        p.format.bullet = true;
    } else if (m_paraLabel == Label::Number) {
        p.format.bullet = false;
    }
    m_paraLabel = Label::None;
}

// The label the list table gives the next paragraph of list "\lsN" at `level`, counting it.
std::u16string Reader::listLabel(int ls, int level, Label& kind) {
    kind = Label::Bullet;
    auto override = m_listOfLs.find(ls);
    if (override == m_listOfLs.end()) return {};
    auto index = m_listById.find(override->second);
    if (index == m_listById.end()) return {};
    const ListDef& list = m_lists[index->second];
    if (list.levels.empty()) return {};
    size_t at = std::min(size_t(level), list.levels.size() - 1);
    ListCounters& counters = m_counters[ls];
    counters.value[at] = counters.started[at] ? std::min(counters.value[at], 1 << 30) + 1 : list.levels[at].startAt;
    counters.started[at] = true;
    for (size_t deeper = at + 1; deeper < kListLevels; ++deeper) counters.started[deeper] = false;

    const ListLevel& own = list.levels[at];
    if (own.format == 23) return {}; // a bullet
    std::u16string_view shape = own.text;
    if (!shape.empty()) {
        size_t length = shape[0];
        shape = shape.substr(1, std::min(length, shape.size() - 1));
    }
    std::u16string label;
    for (char16_t c : shape) {
        if (c >= kListLevels) {
            label += c;
        } else if (c < list.levels.size()) {
            int n = counters.started[c] ? counters.value[c] : list.levels[c].startAt;
            label += listNumber(n, list.levels[c].format);
        }
        if (label.size() > kMaxLabel) label.resize(kMaxLabel);
    }
    label = cleanLabel(label);
    kind = labelKind(label);
    if (kind == Label::Number && own.follow == 0) label += u'\t';
    if (kind == Label::Number && own.follow == 1) label += u' ';
    return label;
}

void Reader::finishLabel(bool inText) {
    std::u16string label = cleanLabel(m_labelText);
    Label kind = labelKind(label);
    size_t start = label.find_first_not_of(u" \u00A0"); // writers pad labels on the left
    if (kind == Label::Number && inText) m_doc.appendText(std::u16string_view(label).substr(start), m_labelFormat);
    if (inText) m_paraLabel = kind;
    m_labelText.clear();
}

void Reader::finishLevelText() {
    if (!m_lists.empty() && m_levelIndex >= 0) m_lists.back().levels[size_t(m_levelIndex)].text = m_levelChars;
    m_levelChars.clear();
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
    font.charset = m_entryCharset >= 0 ? m_entryCharset : charsetOfCodePage(m_entryCodePage);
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
    m_pict.widthTwips = int(std::min<int64_t>(int64_t(m_pict.widthTwips) * m_pictScaleX / 100, INT32_MAX));
    m_pict.heightTwips = int(std::min<int64_t>(int64_t(m_pict.heightTwips) * m_pictScaleY / 100, INT32_MAX));
    Run run;
    run.format = top().chr;
    run.picture = std::move(m_pict);
    m_doc.paragraphs.back().runs.push_back(std::move(run));
    m_pict = Picture();
    m_pictKind.reset();
}

} // namespace

RtfReadResult readRtf(std::string_view rtf) {
    // Writers may break the line between "{" and "\rtf1".
    size_t at = 1;
    while (at < rtf.size() && (rtf[at] == ' ' || rtf[at] == '\t' || rtf[at] == '\r' || rtf[at] == '\n')) ++at;
    if (rtf.empty() || rtf[0] != '{' || rtf.substr(at, 4) != "\\rtf") {
        RtfReadResult result;
        result.document.paragraphs.emplace_back();
        return result;
    }
    return Reader(rtf).run();
}

} // namespace dm::richtext
