// SPDX-License-Identifier: MIT
#include "platform/richtext/codepage.h"

#include "platform/cp949.h"

#include <iconv.h>
#include <mutex>

namespace dm::richtext {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The Symbol font's letters and signs that have a Unicode home; the rest stay in U+F0xx.
char16_t symbolChar(uint8_t b) {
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
    if (b < 0x80 && (b < 'A' || b > 'z')) return b; // digits and punctuation
    return char16_t(0xF000 | b);
}

const char* iconvName(int codePage) {
    switch (codePage) {
    case 437: return "CP437";
    case 850: return "CP850";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "JOHAB";
    case 10000: return "MACINTOSH";
    default: return "CP1252";
    }
}

// Converts with iconv, replacing each byte it cannot take by U+FFFD and going on.
std::u16string decodeWithIconv(std::string_view bytes, const char* name) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    iconv_t cd = iconv_open("UTF-16LE", name);
    std::u16string out;
    if (cd == iconv_t(-1)) {
        for (unsigned char b : bytes) out += b < 0x80 ? char16_t(b) : kReplacement;
        return out;
    }
    std::string buffer(bytes.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outp = buffer.data();
        size_t outLeft = buffer.size();
        size_t rc = iconv(cd, &in, &inLeft, &outp, &outLeft);
        for (char* p = buffer.data(); p + 1 < outp; p += 2)
            out += char16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8));
        if (rc == size_t(-1) && inLeft > 0) {
            out += kReplacement; // an invalid or incomplete sequence: skip one byte
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

int codePageOfCharset(int charset) {
    switch (charset) {
    case 0: return 1252;
    case 2: return kCodePageSymbol;
    case 77: return 10000;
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
    case 255: return 437;
    default: return 0;
    }
}

std::u16string decodeCodePage(std::string_view bytes, int codePage) {
    if (codePage == 949) return cp949::toUtf16(bytes);
    if (codePage == kCodePageSymbol || codePage == kCodePageSymbolFont) {
        std::u16string out;
        out.reserve(bytes.size());
        for (unsigned char b : bytes) out += codePage == kCodePageSymbolFont ? symbolChar(b) : char16_t(0xF000 | b);
        return out;
    }
    bool ascii = true;
    for (unsigned char b : bytes) ascii = ascii && b < 0x80;
    if (ascii) return std::u16string(bytes.begin(), bytes.end());
    return decodeWithIconv(bytes, iconvName(codePage));
}

} // namespace dm::richtext
