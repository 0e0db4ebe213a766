// SPDX-License-Identifier: MIT
#include "platform/richtext/rtftokenizer.h"

#include "platform/asciicase.h"
#include "platform/hex.h"

#include <array>

namespace dm::richtext {
namespace {

// Only the ASCII digits '0' to '9' count, so control-word parameters do not depend on the locale.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// Line ends between tokens are skipped. A default Token is End, so an exhausted input returns End
// on every later call.
Token RtfTokenizer::next() {
    while (!atEnd() && (m_in[m_pos] == '\r' || m_in[m_pos] == '\n')) ++m_pos;
    Token t;
    if (atEnd()) return t;
    char c = m_in[m_pos];
    if (c == '{') {
        ++m_pos;
        t.kind = TokenKind::GroupStart;
        return t;
    }
    if (c == '}') {
        ++m_pos;
        t.kind = TokenKind::GroupEnd;
        return t;
    }
    // Everything behind a backslash (word, symbol, "\'hh" or "\bin" payload) is handled by
    // readControl.
    if (c == '\\') return readControl();
    // The first byte is none of the stop bytes here, so a Text token always holds at least one
    // byte.
    size_t start = m_pos;
    while (!atEnd()) {
        char d = m_in[m_pos];
        if (d == '\\' || d == '{' || d == '}' || d == '\r' || d == '\n') break;
        ++m_pos;
    }
    t.kind = TokenKind::Text;
    t.data = m_in.substr(start, m_pos - start);
    return t;
}

// For example, "ab\'c4\'e3\par" appends 'a', 'b', 0xC4 and 0xE3 and leaves the position on "\par"
// for next().
void RtfTokenizer::appendTextRun(std::string& out) {
    // The table is built once at compile time. It holds each byte's hex value, or a negative value
    // for non-hex bytes, which the check below relies on.
    static constexpr auto kHex = [] {
        std::array<int8_t, 256> table{};
        for (int c = 0; c < 256; ++c) table[size_t(c)] = int8_t(hexDigitValue(char(c)));
        return table;
    }();
    const char* p = m_in.data() + m_pos;
    const char* const end = m_in.data() + m_in.size();
    while (p < end) {
        const char c = *p;
        if (c == '\\') {
            // Escaped bytes come in long runs: decoded through a small buffer.
            char buffer[256];
            size_t n = 0;
            // Both digits must be inside the input. A longer run fills the buffer in batches of
            // 256 bytes through the outer loop.
            while (end - p >= 4 && p[0] == '\\' && p[1] == '\'' && n < sizeof buffer) {
                const int hi = kHex[uint8_t(p[2])], lo = kHex[uint8_t(p[3])];
                if (hi < 0 || lo < 0) break; // a damaged escape takes the usual way
                buffer[n++] = char(hi << 4 | lo);
                p += 4;
            }
            // No escape was decoded, so this backslash starts some other control. The position
            // stays on it and next() reads it.
            if (n == 0) break;
            out.append(buffer, n);
        } else if (c == '\r' || c == '\n') {
            ++p;
        } else if (c == '{' || c == '}') {
            break;
        } else {
            const char* start = p;
            while (p < end && *p != '\\' && *p != '{' && *p != '}' && *p != '\r' && *p != '\n') ++p;
            out.append(start, size_t(p - start));
        }
    }
    // The position is stored back, so next() continues right after the consumed run.
    m_pos = size_t(p - m_in.data());
}

Token RtfTokenizer::readControl() {
    Token t;
    ++m_pos; // the backslash
    if (atEnd()) {
        m_damaged = true;
        return t; // End
    }
    char c = m_in[m_pos];
    // A non-letter after the backslash makes a control symbol of exactly one character.
    if (!isAsciiLetter(c)) {
        ++m_pos;
        if (c == '\'') {
            int hi = atEnd() ? -1 : hexDigitValue(m_in[m_pos]);
            // The low digit is read only when the high one is valid and a second character exists.
            int lo = (hi < 0 || m_pos + 1 >= m_in.size()) ? -1 : hexDigitValue(m_in[m_pos + 1]);
            if (lo < 0) {
                // A truncated escape is dropped (as an empty symbol); the characters after it
                // are read as usual.
                m_damaged = true;
                // A single valid digit is consumed with the escape: a trailing "\'4" takes the
                // '4', so it does not come back as text.
                if (hi >= 0) ++m_pos;
                t.kind = TokenKind::Symbol;
                return t;
            }
            m_pos += 2;
            t.kind = TokenKind::Hex;
            t.byte = uint8_t(hi << 4 | lo);
            return t;
        }
        t.kind = TokenKind::Symbol;
        // A backslash followed by either line-end byte gives the same symbol '\n'.
        t.symbol = (c == '\r' || c == '\n') ? '\n' : c;
        return t;
    }
    size_t start = m_pos;
    while (!atEnd() && isAsciiLetter(m_in[m_pos])) ++m_pos;
    size_t length = m_pos - start;
    // The position is already past every letter, so the rest of an over-long word is consumed too.
    if (length > kMaxWordLength) {
        m_damaged = true;
        length = kMaxWordLength; // no such word exists: it is read and ignored
    }
    t.kind = TokenKind::Word;
    t.word = m_in.substr(start, length);
    bool negative = false;
    // A '-' counts as a sign only when a digit follows. Otherwise it stays in the input as text.
    if (!atEnd() && m_in[m_pos] == '-' && m_pos + 1 < m_in.size() && isDigit(m_in[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    if (!atEnd() && isDigit(m_in[m_pos])) {
        int64_t value = 0;
        while (!atEnd() && isDigit(m_in[m_pos])) {
            // Once the value passes INT32_MAX it stops growing, so the 64-bit sum cannot overflow,
            // while the remaining digits are still consumed. For example, "\fs99999999999" gives
            // 2147483647.
            if (value <= INT32_MAX) value = value * 10 + (m_in[m_pos] - '0');
            ++m_pos;
        }
        if (negative) value = -value;
        if (value > INT32_MAX) value = INT32_MAX;
        if (value < INT32_MIN) value = INT32_MIN;
        t.hasParam = true;
        t.param = int32_t(value);
    }
    // One space after a control word is its delimiter and belongs to it.
    if (!atEnd() && m_in[m_pos] == ' ') ++m_pos;
    if (t.word == "bin") {
        // The payload is counted in bytes, whatever they are; never beyond the input.
        size_t wanted = t.hasParam && t.param > 0 ? size_t(t.param) : 0;
        size_t available = m_in.size() - m_pos;
        if (wanted > available) {
            m_damaged = true;
            wanted = available;
        }
        t.kind = TokenKind::Binary;
        t.data = m_in.substr(m_pos, wanted);
        m_pos += wanted;
    }
    return t;
}

} // namespace dm::richtext
