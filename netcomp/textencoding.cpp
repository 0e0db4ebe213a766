// SPDX-License-Identifier: MIT
#include "netcomp/textencoding.h"

#include "netcomp/xmltext.h"
#include "platform/hex.h"

#include <cstdlib>
#include <cstring>

namespace {

// The range 0x41–0x7E covers both letter cases and '[', '_', '~' among others. Space, '+', '/' and
// '%' are always encoded.
bool keptAsIs(unsigned char c) {
    return (c >= 0x41 && c <= 0x7E) || (c >= '0' && c <= '9') || c == '&' || c == '-' || c == '.' || c == '=';
}

} // namespace

char* CfxEncodeTextData(const char* text) {
    if (!text || !*text) return nullptr;
    // One byte for the NUL plus 1 or 3 per input byte: "a b" needs 1 + 1 + 3 + 1 = 6.
    size_t size = 1;
    for (const char* p = text; *p; ++p) size += keptAsIs((unsigned char)*p) ? 1 : 3;
    // calloc zeroes the buffer, so the terminator is already in place.
    auto* out = static_cast<char*>(std::calloc(size, 1));
    if (!out) return nullptr;
    static constexpr char kHex[] = "0123456789abcdef";
    char* w = out;
    for (const char* p = text; *p; ++p) {
        const auto c = (unsigned char)*p;
        if (keptAsIs(c)) {
            *w++ = char(c);
        } else {
            *w++ = '%';
            *w++ = kHex[c >> 4];
            *w++ = kHex[c & 15];
        }
    }
    return out;
}

char* CfxDecodeTextData(const char* text) {
    if (!text) return nullptr;
    // Decoding never lengthens the text, so the input's length plus one is enough.
    auto* out = static_cast<char*>(std::calloc(std::strlen(text) + 1, 1));
    if (!out) return nullptr;
    size_t n = 0;
    for (const char* p = text; *p; ++p) {
        int high, low;
        // p[2] is read only after p[1] proved to be a hex digit.
        if (*p == '%' && (high = dm::hexDigitValue(p[1])) >= 0 && (low = dm::hexDigitValue(p[2])) >= 0) {
            out[n++] = char(high << 4 | low);
            p += 2;
        } else {
            out[n++] = *p == '+' ? ' ' : *p;
        }
    }
    // Trim the result as a C string: a decoded NUL ends it.
    size_t length = std::strlen(out);
    while (length > 0 && dm::xml::isWhite((unsigned char)out[length - 1])) out[--length] = '\0';
    size_t lead = 0;
    while (lead < length && dm::xml::isWhite((unsigned char)out[lead])) ++lead;
    // The +1 moves the terminator along with the text.
    std::memmove(out, out + lead, length - lead + 1);
    return out;
}

void CfxFreeEncodeTextData(char* data) { std::free(data); }
