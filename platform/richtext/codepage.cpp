// SPDX-License-Identifier: MIT
#include "platform/richtext/codepage.h"

#include "platform/cp949.h"

#include <algorithm>
#include <array>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>

namespace dm::richtext {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The Symbol font's letters and signs that have a Unicode home; the rest stay in U+F0xx.
char16_t symbolChar(uint8_t b) {
    // The index is the letter's offset: 'C' reads greekUpper[2] and 'c' reads greekLower[2].
    static constexpr char16_t greekUpper[26] = {0x391, 0x392, 0x3A7, 0x394, 0x395, 0x3A6, 0x393, 0x397, 0x399,
                                                0x3D1, 0x39A, 0x39B, 0x39C, 0x39D, 0x39F, 0x3A0, 0x398, 0x3A1,
                                                0x3A3, 0x3A4, 0x3A5, 0x3C2, 0x3A9, 0x39E, 0x3A8, 0x396};
    static constexpr char16_t greekLower[26] = {0x3B1, 0x3B2, 0x3C7, 0x3B4, 0x3B5, 0x3C6, 0x3B3, 0x3B7, 0x3B9,
                                                0x3D5, 0x3BA, 0x3BB, 0x3BC, 0x3BD, 0x3BF, 0x3C0, 0x3B8, 0x3C1,
                                                0x3C3, 0x3C4, 0x3C5, 0x3D6, 0x3C9, 0x3BE, 0x3C8, 0x3B6};
    if (b >= 'A' && b <= 'Z') return greekUpper[b - 'A'];
    if (b >= 'a' && b <= 'z') return greekLower[b - 'a'];
    switch (b) {
    case 0xB7: return 0x2022; // bullet
    case 0xAE: return 0x2192;
    case 0xAC: return 0x2190;
    case 0xAD: return 0x2191;
    case 0xAF: return 0x2193;
    case 0xB1: return 0x00B1;
    case 0xB4: return 0x00D7;
    case 0xB8: return 0x00F7;
    case 0xB0: return 0x00B0;
    case 0xA5: return 0x221E;
    case 0xB9: return 0x2260;
    case 0xA3: return 0x2264;
    case 0xB3: return 0x2265;
    }
    // "[", "\", "]", "^", "_" and "`" lie between 'Z' and 'a', so they fall through to
    // U+F05B..U+F060. So do the bytes of 0x80 and above that the switch does not name.
    if (b < 0x80 && (b < 'A' || b > 'z')) return b; // digits and punctuation
    return char16_t(0xF000 | b);
}

// The C library's name for a code page. Mac code pages without a converter of their own are
// read by the Windows code page they extend (Mac Japanese by 932, Mac Korean by 949 ...).
std::string iconvName(int codePage) {
    // Names for the pages that do not follow the "CP" + number pattern. The ISO range below gives
    // 28591 as "ISO-8859-1" and 28605 as "ISO-8859-15"; everything else, such as 1251, becomes
    // "CP1251".
    switch (codePage) {
    case 874: return "CP874";
    case 1361: return "JOHAB";
    case 10000: return "MACINTOSH";
    case 10001: return "CP932";
    case 10002: return "BIG5";
    case 10007: return "MAC-CYRILLIC";
    case 10008: return "GB2312";
    case 10017: return "MAC-UK";
    case 10029: return "MAC-CENTRALEUROPE";
    case 10079: return "MAC-IS";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 50220:
    case 50221:
    case 50222: return "ISO-2022-JP";
    case 50225: return "ISO-2022-KR";
    case 51932: return "EUC-JP";
    case 51936: return "GB2312";
    case 54936: return "GB18030";
    case 65000: return "UTF-7";
    }
    if (codePage >= 28591 && codePage <= 28606) return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

// One converter per code page, opened on first use and kept; iconv_t is not thread-safe, so
// every use holds the mutex.
std::mutex g_iconvMutex;

// The caller must hold g_iconvMutex. A page whose converter cannot be opened gets the 1252
// converter, cached under its own number so later calls do not retry. If 1252 itself fails,
// iconv_t(-1) is cached.
iconv_t converterLocked(int codePage) {
    static auto* converters = new std::map<int, iconv_t>; // kept to the end: never closed
    auto it = converters->find(codePage);
    if (it != converters->end()) return it->second;
    iconv_t cd = iconv_open("UTF-16LE", iconvName(codePage).c_str());
    if (cd == iconv_t(-1) && codePage != 1252) cd = converterLocked(1252);
    converters->emplace(codePage, cd);
    return cd;
}

void appendUtf16le(std::u16string& out, const char* begin, const char* end) {
    // Reads byte pairs as little-endian UTF-16 units; a lone trailing byte is ignored.
    for (const char* p = begin; p + 1 < end; p += 2) out += char16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8));
}

// Converts with iconv, replacing each byte it cannot take by U+FFFD and going on. The final
// flush emits what a converter holds back to join with a following mark (1255, 1258).
std::u16string decodeWithIconvLocked(std::string_view bytes, iconv_t cd) {
    std::u16string out;
    // Without any converter, ASCII bytes pass through and each other byte becomes U+FFFD.
    if (cd == iconv_t(-1)) {
        for (unsigned char b : bytes) out += b < 0x80 ? char16_t(b) : kReplacement;
        return out;
    }
    // Resets the shared converter's shift state, which a previous conversion may have left set.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string buffer(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outp = buffer.data();
        size_t outLeft = buffer.size();
        size_t rc = iconv(cd, &in, &inLeft, &outp, &outLeft);
        appendUtf16le(out, buffer.data(), outp);
        // On a conversion error, the converter first gives up whatever it held back, so it lands
        // before the U+FFFD. Then one input byte is skipped and conversion resumes from the next
        // byte.
        if (rc == size_t(-1) && inLeft > 0) {
            char* flushp = buffer.data();
            size_t flushLeft = buffer.size();
            iconv(cd, nullptr, nullptr, &flushp, &flushLeft);
            appendUtf16le(out, buffer.data(), flushp);
            out += kReplacement; // an invalid or incomplete sequence: skip one byte
            ++in;
            --inLeft;
        }
    }
    // The final flush emits a character still held back at the end of the input.
    char* outp = buffer.data();
    size_t outLeft = buffer.size();
    iconv(cd, nullptr, nullptr, &outp, &outLeft);
    appendUtf16le(out, buffer.data(), outp);
    return out;
}

// The one character `bytes` decode to in full, or 0.
char16_t decodeOneLocked(iconv_t cd, std::string_view bytes) {
    // Succeeds only if all input is consumed, the flush succeeds and exactly one UTF-16 unit (2
    // bytes) comes out. Surrogate pairs, several characters, or the converter's own U+FFFD all
    // give 0.
    char out[16];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* outp = out;
    size_t outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &inLeft, &outp, &outLeft) == size_t(-1) || inLeft != 0) return 0;
    if (iconv(cd, nullptr, nullptr, &outp, &outLeft) == size_t(-1)) return 0;
    if (outp - out != 2) return 0;
    char16_t c = char16_t(uint8_t(out[0]) | (uint8_t(out[1]) << 8));
    return c == kReplacement ? 0 : c;
}

// Marks that iconv joins with the character before them (Vietnamese tones, Hebrew points).
bool isJoiningMark(char16_t c) { return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0591 && c <= 0x05C7); }

void fillFromIconvLocked(CodePageEncoding& e, iconv_t cd) {
    // The first code found for a character is kept. Leads are tried in rising order and single
    // bytes before pairs, so the lowest code wins. Joining marks, surrogates and 0 get no code.
    auto put = [&e](char16_t c, uint16_t code) {
        if (c && !isJoiningMark(c) && !(c >= 0xD800 && c <= 0xDFFF) && !e.codes[c]) e.codes[c] = code;
    };
    // ASCII maps to itself from 1. codes[0] stays 0, so NUL is never encodable.
    for (unsigned b = 1; b < 0x80; ++b) e.codes[b] = uint16_t(b);
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
        char one = char(lead);
        if (char16_t c = decodeOneLocked(cd, std::string_view(&one, 1))) {
            put(c, uint16_t(lead));
            continue;
        }
        // A lead byte that does not decode alone is tried as a double-byte lead with trail bytes
        // 0x21..0xFE.
        for (unsigned trail = 0x21; trail <= 0xFE; ++trail) {
            char two[2] = {char(lead), char(trail)};
            put(decodeOneLocked(cd, std::string_view(two, 2)), uint16_t(lead << 8 | trail));
        }
    }
}

// The pages listed are each nonzero page codePageOfCharset returns, and kCodePageSymbolFont is
// accepted as well. Only these get an encoding table.
bool isCharsetCodePage(int codePage) {
    static const std::array<int, 29> pages = {437, 874, 932, 936, 949, 950, 1250, 1251, 1252, 1253,
                                              1254, 1255, 1256, 1257, 1258, 1361, 10000, 10001, 10002, 10003,
                                              10004, 10005, 10006, 10007, 10008, 10021, 10029, 10081,
                                              kCodePageSymbol};
    return codePage == kCodePageSymbolFont || std::find(pages.begin(), pages.end(), codePage) != pages.end();
}

} // namespace

// Charsets 254 and 255 both give 437; any charset not listed, including 1 (DEFAULT_CHARSET), gives
// 0.
int codePageOfCharset(int charset) {
    switch (charset) {
    case 0: return 1252;
    case 2: return kCodePageSymbol;
    case 77: return 10000;
    case 78: return 10001;
    case 79: return 10003;
    case 80: return 10008;
    case 81: return 10002;
    case 83: return 10005;
    case 84: return 10004;
    case 85: return 10006;
    case 86: return 10081;
    case 87: return 10021;
    case 88: return 10029;
    case 89: return 10007;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 437;
    default: return 0;
    }
}

int charsetOfCodePage(int codePage) {
    static const std::array<int, 30> charsets = {0,   77,  78,  79,  80,  81,  83,  84,  85,  86,
                                                 87,  88,  89,  128, 129, 130, 134, 136, 161, 162,
                                                 163, 177, 178, 186, 204, 222, 238, 254, 2,   255};
    // Charsets are tried in the array's order and the first match wins: 437 gives 254, not 255,
    // and 949 gives 129.
    for (int charset : charsets)
        if (codePageOfCharset(charset) == codePage) return charset;
    return codePage == kCodePageSymbolFont ? 2 : -1;
}

std::u16string decodeCodePage(std::string_view bytes, int codePage) {
    if (codePage == 949) return cp949::toUtf16(bytes);
    // Each byte gives one unit: the Symbol face goes through symbolChar, and any other symbol set
    // goes straight to U+F0xx.
    if (codePage == kCodePageSymbol || codePage == kCodePageSymbolFont) {
        std::u16string out;
        out.reserve(bytes.size());
        for (unsigned char b : bytes) out += codePage == kCodePageSymbolFont ? symbolChar(b) : char16_t(0xF000 | b);
        return out;
    }
    if (codePage == kCodePageUtf8 || codePage == 10003 || codePage == 51949) {
        if (codePage == kCodePageUtf8) return cp949::utf8ToUtf16(bytes);
        return cp949::toUtf16(bytes); // EUC-KR, which code page 949 extends
    }
    // Pure ASCII is copied unit for unit without iconv. UTF-7 and ISO-2022 (50220..50225) are
    // excluded because their ASCII bytes can be shifts or escapes.
    bool ascii = true;
    for (unsigned char b : bytes) ascii = ascii && b < 0x80;
    if (ascii && codePage != 65000 && (codePage < 50220 || codePage > 50225))
        return std::u16string(bytes.begin(), bytes.end());
    // The lock is held for the whole conversion, because the converter is shared.
    std::lock_guard lock(g_iconvMutex);
    std::u16string out = decodeWithIconvLocked(bytes, converterLocked(codePage));
    if (codePage == 1361) // the C library reads byte 0x5C of Johab as a won sign; Windows, as ASCII
        std::replace(out.begin(), out.end(), u'\u20A9', u'\\');
    return out;
}

void appendDecoded(std::string_view bytes, int codePage, std::u16string& out) {
    // For 949 the decoder appends straight into `out`, with no temporary string.
    if (codePage == 949) cp949::appendUtf16(bytes, out);
    else out += decodeCodePage(bytes, codePage);
}

// Tables are built on first request and kept for the process. Each sits behind a unique_ptr in the
// map, so returned pointers stay valid as the map grows. A failed build leaves the slot empty, so
// a later call tries again. This function's mutex is always taken before g_iconvMutex.
const CodePageEncoding* codePageEncoding(int codePage) {
    if (!isCharsetCodePage(codePage)) return nullptr;
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<CodePageEncoding>> encodings;
    std::lock_guard lock(mutex);
    auto& slot = encodings[codePage];
    if (slot) return slot.get();
    auto e = std::make_unique<CodePageEncoding>();
    e->codePage = codePage;
    // 949 and 10003 take their codes from cp949::encodeChar for every BMP character except
    // surrogates.
    if (codePage == 949 || codePage == 10003) {
        for (char32_t c = 1; c < 0x10000; ++c)
            if (auto code = cp949::encodeChar(c); code && !(c >= 0xD800 && c <= 0xDFFF)) e->codes[c] = *code;
    } else if (codePage == kCodePageSymbol || codePage == kCodePageSymbolFont) {
        // ASCII stays out: in a symbol font "a" reads as U+F061, so a real "a" goes as "\u97".
        for (unsigned b = 0x20; b <= 0xFF; ++b) {
            // If two bytes give the same character, the lower byte is kept.
            char16_t c = codePage == kCodePageSymbolFont ? symbolChar(uint8_t(b)) : char16_t(0xF000 | b);
            if (!e->codes[c]) e->codes[c] = uint16_t(b);
        }
    } else {
        std::lock_guard iconvLock(g_iconvMutex);
        iconv_t cd = converterLocked(codePage);
        // A converter equal to the 1252 one means the page fell back to 1252, so a table built
        // from it would encode the wrong bytes.
        if (cd == iconv_t(-1) || (cd == converterLocked(1252) && codePage != 1252))
            return nullptr; // no converter of its own: only ASCII would be safe, and "\uN" says the rest
        fillFromIconvLocked(*e, cd);
    }
    slot = std::move(e);
    return slot.get();
}

} // namespace dm::richtext
