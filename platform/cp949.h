// SPDX-License-Identifier: MIT
// Code page 949 (Unified Hangul Code) conversion, the one place where desktop bytes on disk and
// on the wire meet Unicode. Also the fixed-width, NUL-terminated CP949 fields of the records.
//
// Conversions never fail: undecodable bytes become U+FFFD, and characters that CP949 cannot
// hold become '?' (callers that must keep them, like the rich-text writer, check with
// cp949::encodeChar first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dm::cp949 {

// True for bytes 0x81..0xFE, which start a two-byte character.
inline bool isLeadByte(uint8_t b) { return b >= 0x81 && b <= 0xFE; }

// The Unicode character of one code (a single byte below 0x80, or lead << 8 | trail);
// nullopt when the code is not assigned.
std::optional<char16_t> decodeChar(uint16_t code);
// The CP949 code of a BMP character (single bytes are returned as values below 0x80);
// nullopt when code page 949 cannot hold it.
std::optional<uint16_t> encodeChar(char32_t ch);

std::u16string toUtf16(std::string_view cp949);
// toUtf16 appending to `out` (a buffer kept across calls saves the allocation).
void appendUtf16(std::string_view cp949, std::u16string& out);
std::string fromUtf16(std::u16string_view text, bool* allMapped = nullptr);
std::string toUtf8(std::string_view cp949);
std::string fromUtf8(std::string_view utf8, bool* allMapped = nullptr);

// UTF-8 <-> UTF-16 helpers for the plain libraries (invalid input becomes U+FFFD).
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// Reads a fixed-width field: the bytes up to the first NUL, or all `width` bytes when there is
// none (a foreign writer may fill the field completely).
std::string readField(const void* field, size_t width);
// Writes `text` into a fixed-width field, zero-filled, always NUL-terminated: at most
// width - 1 bytes are kept, and a two-byte character that would not fit whole is dropped.
void writeField(void* field, size_t width, std::string_view text);
// The longest prefix of `text` of at most maxBytes bytes that does not cut a two-byte character.
std::string_view truncate(std::string_view text, size_t maxBytes);

} // namespace dm::cp949
