// SPDX-License-Identifier: MIT
// The Windows code pages that RTF text bytes may be written in, chosen per font ("\cpgN",
// "\fcharsetN") or per document ("\ansicpgN"), and their decoding to UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace dm::richtext {

constexpr int kCodePageSymbol = 42; // a symbol character set: bytes stand for U+F0xx, as on Windows
constexpr int kCodePageSymbolFont = 0x10042; // the "Symbol" face itself: Greek and signs where Unicode has them

// The code page of a font character set ("\fcharsetN"); 0 for DEFAULT_CHARSET and unknown
// sets, meaning "the document's code page".
int codePageOfCharset(int charset);

// Decodes bytes of the given code page. 949 uses our own CP949 tables; symbol character sets
// map to U+F0xx, the "Symbol" face to Unicode where a character exists (Greek, bullet,
// arrows ...); other code pages go through the C library. Undecodable bytes become U+FFFD;
// an unknown code page is read as 1252.
std::u16string decodeCodePage(std::string_view bytes, int codePage);

} // namespace dm::richtext
