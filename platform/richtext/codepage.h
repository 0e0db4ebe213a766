// SPDX-License-Identifier: MIT
// The code pages that RTF text bytes may be written in, chosen per font ("\cpgN",
// "\fcharsetN") or per document ("\ansicpgN"), their decoding to UTF-16, and the encoding
// tables the writer uses to put a character back into its font's code page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dm::richtext {

constexpr int kCodePageSymbol = 42; // a symbol character set: bytes stand for U+F0xx, as on Windows
constexpr int kCodePageSymbolFont = 0x10042; // the "Symbol" face itself: Greek and signs where Unicode has them
constexpr int kCodePageUtf8 = 65001;

// The code page of a font character set ("\fcharsetN": Windows and Mac sets); 0 for
// DEFAULT_CHARSET and unknown sets, meaning "the document's code page".
int codePageOfCharset(int charset);
// The character set whose code page is `codePage`; -1 when no set has it.
int charsetOfCodePage(int codePage);

// Decodes bytes of the given code page. 949 uses our own CP949 tables and 65001 our own UTF-8
// decoder; symbol character sets map to U+F0xx, the "Symbol" face to Unicode where a character
// exists (Greek, bullet, arrows ...); Windows, Mac, ISO and other code pages go through the C
// library. Undecodable bytes become U+FFFD; a code page the C library does not know is read
// as 1252.
std::u16string decodeCodePage(std::string_view bytes, int codePage);
// The same, appended to `out`.
void appendDecoded(std::string_view bytes, int codePage, std::u16string& out);

// How each UTF-16 unit is written in a code page: 0 when the code page cannot hold it, a value
// below 0x100 for one byte, lead << 8 | trail for two. Built once per code page from its own
// decoding, so what is encoded decodes back to the same character; combining marks that the C
// library would join to the character before them are left out.
struct CodePageEncoding {
    int codePage = 0;
    uint16_t codes[0x10000] = {};
};
// The encoding of a code page that a font character set names (codePageOfCharset), 949 and the
// symbol sets included; nullptr for others (UTF-8, stateful and unknown code pages). The table
// lives as long as the process and may be used from any thread.
const CodePageEncoding* codePageEncoding(int codePage);

} // namespace dm::richtext
