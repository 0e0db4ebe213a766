// SPDX-License-Identifier: MIT
#include "platform/cp949.h"

#include <array>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <mutex>

namespace dm::cp949 {
namespace {

// Both directions as flat tables, built once from the C library's converter, so that a
// conversion is a table walk and needs no converter state.
struct Tables {
    // Indexed by code: single bytes below 0x80 as themselves, two-byte characters as lead << 8 |
    // trail.
    std::array<char16_t, 0x10000> toUnicode{};  // 0 = unassigned
    // Indexed by BMP code point. Non-ASCII entries come only from the loop below, so each of them
    // is at least 0x8141.
    std::array<uint16_t, 0x10000> fromUnicode{}; // 0 = unmappable
};

// Built once under std::call_once, so concurrent first calls share one build. Without a CP949
// converter in the C library, only the ASCII rows are filled and every other code stays
// unassigned.
const Tables& tables() {
    static std::unique_ptr<Tables> t;
    static std::once_flag once;
    std::call_once(once, [] {
        t = std::make_unique<Tables>();
        for (unsigned c = 0; c < 0x80; ++c) {
            t->toUnicode[c] = char16_t(c);
            t->fromUnicode[c] = uint16_t(c);
        }
        iconv_t cd = iconv_open("UTF-16LE", "CP949");
        if (cd == iconv_t(-1)) return;
        // 126 lead bytes × 190 trail bytes, each pair passed to iconv on its own.
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x41; trail <= 0xFE; ++trail) {
                char in[2] = {char(lead), char(trail)};
                char out[8];
                char* inp = in;
                char* outp = out;
                size_t inLeft = 2, outLeft = sizeof out;
                // Resets the converter's shift state, so a pair that was rejected leaves nothing
                // behind for the next one.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                // A pair counts only when iconv takes both bytes and yields exactly one UTF-16
                // unit; otherwise its entries stay 0.
                if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1) || inLeft != 0 ||
                    sizeof out - outLeft != 2)
                    continue;
                char16_t u = char16_t(uint8_t(out[0]) | (uint8_t(out[1]) << 8));
                uint16_t code = uint16_t(lead << 8 | trail);
                t->toUnicode[code] = u;
                // Pairs are walked in ascending order, so when several codes decode to one
                // character, encoding gives back the lowest code.
                if (!t->fromUnicode[u]) t->fromUnicode[u] = code;
            }
        }
        iconv_close(cd);
    });
    return *t;
}

constexpr char16_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `i`, advancing it; invalid input yields U+FFFD.
char32_t nextUtf8(std::string_view s, size_t& i) {
    // Callers must ensure i < s.size(). A bad lead byte costs one byte; a bad continuation byte is
    // left unread, so the next call decodes it afresh.
    uint8_t b = uint8_t(s[i++]);
    if (b < 0x80) return b;
    int extra = -1;
    // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 and above lead past U+10FFFF, so
    // these stay refused along with stray continuation bytes.
    if (b >= 0xC2 && b < 0xE0) extra = 1;
    else if (b >= 0xE0 && b < 0xF0) extra = 2;
    else if (b >= 0xF0 && b < 0xF5) extra = 3;
    if (extra < 0) return kReplacement;
    // Keeps the lead byte's payload bits: mask 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t c = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (uint8_t(s[i]) & 0xC0) != 0x80) return kReplacement;
        c = (c << 6) | (uint8_t(s[i++]) & 0x3F);
    }
    static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    // E0 80 80 decodes to 0, below the 0x800 that three bytes must reach, so overlong forms,
    // values past U+10FFFF and surrogates all become U+FFFD.
    if (c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
    return c;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Codes below 0x100 can only be ASCII, since two-byte codes start at 0x8141, so they take one
// byte; other codes are written lead then trail.
void appendCode(std::string& out, char32_t ch, bool* allMapped) {
    auto code = encodeChar(ch);
    if (!code) {
        if (allMapped) *allMapped = false;
        out += '?';
    } else if (*code < 0x100) {
        out += char(*code);
    } else {
        out += char(*code >> 8);
        out += char(*code & 0xFF);
    }
}

// Each byte from 0x80 up that does not start an assigned pair yields one U+FFFD and is consumed
// alone. This covers 0x80, 0xFF, a lead byte at the very end, and a lead byte whose pair is
// unassigned, in which case the trail byte is decoded next on its own.
template <typename Emit>
void decodeBytes(std::string_view bytes, Emit emit) {
    const Tables& t = tables();
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint8_t b = uint8_t(bytes[i]);
        if (b < 0x80) {
            emit(char16_t(b));
        } else if (isLeadByte(b) && i + 1 < bytes.size() && t.toUnicode[b << 8 | uint8_t(bytes[i + 1])]) {
            emit(t.toUnicode[b << 8 | uint8_t(bytes[i + 1])]);
            ++i;
        } else {
            emit(kReplacement);
        }
    }
}

} // namespace

std::optional<char16_t> decodeChar(uint16_t code) {
    if (code < 0x80) return char16_t(code);
    char16_t u = tables().toUnicode[code];
    if (!u) return std::nullopt;
    return u;
}

std::optional<uint16_t> encodeChar(char32_t ch) {
    if (ch < 0x80) return uint16_t(ch);
    if (ch > 0xFFFF) return std::nullopt;
    uint16_t code = tables().fromUnicode[ch];
    if (!code) return std::nullopt;
    return code;
}

void appendUtf16(std::string_view cp949, std::u16string& out) {
    // Every character takes at least one byte: the input's length bounds the output.
    const size_t start = out.size();
    out.resize(start + cp949.size());
    char16_t* at = out.data() + start;
    decodeBytes(cp949, [&](char16_t c) { *at++ = c; });
    // Trims the slack left by two-byte characters: 4 bytes holding two of them end as 2 units.
    out.resize(size_t(at - out.data()));
}

std::u16string toUtf16(std::string_view cp949) {
    std::u16string out;
    appendUtf16(cp949, out);
    return out;
}

std::string toUtf8(std::string_view cp949) {
    std::string out;
    out.reserve(cp949.size() * 3 / 2);
    decodeBytes(cp949, [&](char16_t c) { appendUtf8(out, c); });
    return out;
}

std::string fromUtf16(std::u16string_view text, bool* allMapped) {
    if (allMapped) *allMapped = true;
    std::string out;
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Pairs are joined before encoding, so D83D DE00 becomes 0x1F600, which encodeChar
        // refuses, and it costs one '?' rather than two.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        appendCode(out, c, allMapped);
    }
    return out;
}

std::string fromUtf8(std::string_view utf8, bool* allMapped) {
    if (allMapped) *allMapped = true;
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) appendCode(out, nextUtf8(utf8, i), allMapped);
    return out;
}

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = nextUtf8(utf8, i);
        // 0x1F600 - 0x10000 = 0xF600, which splits into 0x3D and 0x200, giving D83D DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size() * 3);
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // An unpaired surrogate cannot be written in UTF-8, so it becomes U+FFFD.
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string readField(const void* field, size_t width) {
    const char* p = static_cast<const char*>(field);
    const void* nul = std::memchr(p, 0, width);
    return std::string(p, nul ? static_cast<const char*>(nul) - p : width);
}

// Steps through whole characters from the start. With maxBytes 3, "ab" followed by a two-byte
// character keeps only "ab", because the pair would end at 4. A lead byte in the text's final byte
// counts as one byte.
std::string_view truncate(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t end = 0;
    while (end < maxBytes) {
        size_t len = isLeadByte(uint8_t(text[end])) && end + 1 < text.size() ? 2 : 1;
        if (end + len > maxBytes) break;
        end += len;
    }
    return text.substr(0, end);
}

void writeField(void* field, size_t width, std::string_view text) {
    if (width == 0) return;
    std::memset(field, 0, width);
    // Cuts at the first NUL (std::min turns npos into the size) and keeps at most width - 1 bytes,
    // so the last byte keeps the NUL that memset wrote.
    std::string_view kept = truncate(text.substr(0, std::min(text.find('\0'), text.size())), width - 1);
    std::memcpy(field, kept.data(), kept.size());
}

} // namespace dm::cp949
