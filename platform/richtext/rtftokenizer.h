// SPDX-License-Identifier: MIT
// Splits an RTF byte stream into groups, control words, control symbols, escaped bytes, text
// and binary payloads. It never looks further than the input it was given: a length read from
// the stream ("\binN") is cut to what is really there, and damage is reported, not thrown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dm::richtext {

enum class TokenKind {
    GroupStart, // '{'
    GroupEnd,   // '}'
    Word,       // control word: letters, optional signed parameter
    Symbol,     // control symbol: backslash and one non-letter ("\~", "\*", "\{", ...)
    Hex,        // "\'hh": one byte
    Text,       // a run of literal bytes (CR and LF are not part of it)
    Binary,     // the payload of "\binN"
    End,        // end of input
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view word; // Word: the letters (at most kMaxWordLength)
    bool hasParam = false; // Word: a parameter followed the letters
    int32_t param = 0;     // Word: clamped to the 32-bit range
    char symbol = 0;       // Symbol; 0 for a truncated "\'h" that was dropped
    uint8_t byte = 0;      // Hex
    std::string_view data; // Text and Binary
};

class RtfTokenizer {
public:
    static constexpr size_t kMaxWordLength = 32;

    explicit RtfTokenizer(std::string_view input) : m_in(input) {}

    Token next();
    // Appends to `out` the literal text and "\'hh" escapes that follow, line ends left out, up
    // to the first brace or other control: the bytes the tokens next() would give for them.
    // Body text is mostly such runs (code page 949 text is written escaped), one token per byte.
    void appendTextRun(std::string& out);
    size_t position() const { return m_pos; }
    // True once something malformed was met: an over-long control word, a truncated "\'h",
    // a "\bin" longer than the rest of the input.
    bool damaged() const { return m_damaged; }

private:
    Token readControl();
    bool atEnd() const { return m_pos >= m_in.size(); }

    std::string_view m_in;
    size_t m_pos = 0;
    bool m_damaged = false;
};

} // namespace dm::richtext
