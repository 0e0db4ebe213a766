// SPDX-License-Identifier: MIT
#include "netcomp/xmltext.h"

#include "platform/asciicase.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// One less than INT_MAX, so that a text's length plus its NUL still fits in an int; reserveMore
// rejects any growth that would pass it.
constexpr int kMaxLength = INT_MAX - 1;

// Counts the bytes of s up to its first NUL, but never more than n. A null s or a count of zero or
// less gives 0. For example, "abc" with n = 10 gives 3.
int clippedLength(const char* s, int n) {
    if (!s || n <= 0) return 0;
    return int(strnlen(s, size_t(n)));
}

} // namespace

CText::CText() = default;

CText::CText(const char* s) { SetString(s); }

// A copy always gets a buffer of its own, even when the source's bytes sit in an arena. A source
// with no buffer leaves the copy with none.
CText::CText(const CText& other) : m_growBy(other.m_growBy) {
    if (other.m_buffer) SetString(other.m_buffer, other.m_length);
}

CText::CText(CText&& other) noexcept : m_growBy(other.m_growBy) {
    // The source keeps its arena bytes untouched; only a text with its own buffer hands that
    // buffer over.
    if (other.m_borrowed) {
        // Bytes in an arena stay where they are: the new text takes a copy.
        SetString(other.m_buffer, other.m_length);
        return;
    }
    m_buffer = other.m_buffer;
    m_capacity = other.m_capacity;
    m_length = other.m_length;
    other.m_buffer = nullptr;
    other.m_capacity = other.m_length = 0;
}

CText::~CText() {
    // Arena bytes belong to the arena and are never freed here.
    if (!m_borrowed) std::free(m_buffer);
}

CText& CText::operator=(const CText& other) {
    if (this != &other) {
        // The target's grow step is kept; only the bytes are copied.
        if (other.m_buffer)
            SetString(other.m_buffer, other.m_length);
        else
            Empty();
    }
    return *this;
}

CText& CText::operator=(CText&& other) noexcept {
    if (this != &other) {
        if (other.m_borrowed) {
            SetString(other.m_buffer, other.m_length);
            return *this;
        }
        // The bytes this text held are given up before it takes over the source's buffer, which
        // the source then forgets.
        if (!m_borrowed) std::free(m_buffer);
        m_borrowed = false;
        m_buffer = other.m_buffer;
        m_capacity = other.m_capacity;
        m_length = other.m_length;
        other.m_buffer = nullptr;
        other.m_capacity = other.m_length = 0;
    }
    return *this;
}

CText& CText::operator=(const char* s) {
    SetString(s);
    return *this;
}

// The new capacity grows by the larger of the grow step and half the capacity. For example,
// capacity 40 with growBy 10 gives 40 + 20 = 60. Starting from nothing with extra 3 gives 10,
// because 10 is more than the 4 bytes needed.
bool CText::reserveMore(int extra) {
    if (extra < 0 || extra > kMaxLength - m_length) return false;
    const int needed = m_length + extra + 1;
    if (m_buffer && m_capacity >= needed) return true;
    // The grow step is a lower bound: growing by half the capacity keeps long appends linear.
    long long wanted = (long long)m_capacity + (m_growBy > m_capacity / 2 ? m_growBy : m_capacity / 2);
    if (wanted < needed) wanted = needed;
    if (wanted > INT_MAX) wanted = INT_MAX;
    if (m_borrowed) {
        // Out of the arena into a buffer of our own, bytes and NUL as they are.
        auto* own = static_cast<char*>(std::malloc(size_t(wanted)));
        if (!own) return false;
        // The copy takes m_length + 1 bytes, so the arena bytes must hold a NUL at m_length, as
        // setInArena and the writes here leave them.
        std::memcpy(own, m_buffer, size_t(m_length) + 1);
        m_buffer = own;
        m_borrowed = false;
        m_capacity = int(wanted);
        return true;
    }
    auto* grown = static_cast<char*>(std::realloc(m_buffer, size_t(wanted)));
    if (!grown) return false;
    // A first allocation holds no bytes yet; writing the NUL makes it read as an empty text.
    if (!m_buffer) grown[0] = '\0';
    m_buffer = grown;
    m_capacity = int(wanted);
    return true;
}

int CText::SetString(const char* s) { return SetString(s, s ? kMaxLength : 0); }

int CText::SetString(const char* s, int n) {
    if (!s) {
        Empty();
        return 0;
    }
    const int length = clippedLength(s, n);
    // Taking bytes from our own buffer, for example SetString(GetString() + 2) on "hello", gives
    // "llo" in place. This also rewrites arena bytes without copying them out.
    if (s >= m_buffer && m_buffer && s < m_buffer + m_capacity) {
        // Setting from our own bytes: they stay valid while we move them to the front.
        std::memmove(m_buffer, s, size_t(length));
        m_length = length;
        m_buffer[length] = '\0';
        return m_length;
    }
    // With the length at zero, reserveMore asks only for length + 1 bytes, and an arena text
    // copies out just its NUL rather than bytes about to be overwritten.
    m_length = 0;
    if (!reserveMore(length)) {
        Empty();
        return 0;
    }
    std::memcpy(m_buffer, s, size_t(length));
    m_length = length;
    m_buffer[length] = '\0';
    return m_length;
}

int CText::Append(char c) {
    if (!reserveMore(1)) return m_length;
    m_buffer[m_length++] = c;
    m_buffer[m_length] = '\0';
    return m_length;
}

int CText::AddString(const char* s) { return AddString(s, s ? kMaxLength : 0); }

int CText::AddString(const char* s, int n) {
    const int length = clippedLength(s, n);
    if (length == 0) return m_length;
    // s may point into our own buffer, which reserveMore may move.
    const bool own = m_buffer && s >= m_buffer && s < m_buffer + m_capacity;
    // The position is saved as an offset so it can be found again after a realloc. For example,
    // appending a text to itself turns "ab" into "abab".
    const long offset = own ? long(s - m_buffer) : 0;
    if (!reserveMore(length)) return m_length;
    if (own) s = m_buffer + offset;
    std::memmove(m_buffer + m_length, s, size_t(length));
    m_length += length;
    m_buffer[m_length] = '\0';
    return m_length;
}

void CText::Empty() {
    if (!m_borrowed) std::free(m_buffer);
    m_borrowed = false;
    m_buffer = nullptr;
    m_capacity = m_length = 0;
}

int CText::GetLength() const { return m_length; }

const char* CText::GetString() const { return m_buffer; }

int CText::IsEmpty() const { return !m_buffer || m_buffer[0] == '\0'; }

char CText::GetAt(int i) const { return (i >= 0 && i < m_length) ? m_buffer[i] : '\0'; }

void CText::SetAt(int i, char c) {
    if (i >= 0 && i < m_length) m_buffer[i] = c;
}

CText CText::Mid(int first, int count) const {
    if (first < 0) first = 0;
    if (first > m_length) first = m_length;
    if (count > m_length - first) count = m_length - first;
    if (count < 0) count = 0;
    CText result;
    // Even when count is 0, the result gets a buffer, so GetString is non-null and IsEmpty is
    // true.
    result.SetString(m_buffer ? m_buffer + first : "", count);
    return result;
}

CText CText::Left(int n) const { return Mid(0, n); }

CText CText::Right(int n) const {
    // Right(0) or a negative n gives an empty text, and an n past the length gives the whole text.
    if (n <= 0) return Mid(m_length, 0);
    return n >= m_length ? Mid(0, m_length) : Mid(m_length - n, n);
}

int CText::Find(char c) const {
    for (int i = 0; i < m_length; ++i)
        if (m_buffer[i] == c) return i;
    return -1;
}

int CText::ReverseFind(char c) const {
    for (int i = m_length - 1; i >= 0; --i)
        if (m_buffer[i] == c) return i;
    return -1;
}

int CText::FindWhite() const {
    for (int i = 0; i < m_length; ++i)
        if (dm::xml::isWhite((unsigned char)m_buffer[i])) return i;
    return -1;
}

int CText::TrimLeft() {
    int skip = 0;
    while (skip < m_length && dm::xml::isWhite((unsigned char)m_buffer[skip])) ++skip;
    if (skip > 0) {
        // The move takes the NUL along, which is why it copies one byte more than the length left.
        std::memmove(m_buffer, m_buffer + skip, size_t(m_length - skip + 1));
        m_length -= skip;
    }
    return m_length;
}

int CText::TrimRight() {
    while (m_length > 0 && dm::xml::isWhite((unsigned char)m_buffer[m_length - 1])) --m_length;
    // An emptied text has no buffer to terminate.
    if (m_buffer) m_buffer[m_length] = '\0';
    return m_length;
}

int CText::Compare(const char* s, int exact) const {
    // An empty text never matches, not even an empty s.
    if (IsEmpty() || !s) return 0;
    if (exact) return std::strcmp(m_buffer, s) == 0;
    // The loop stops at our NUL only after s matched it too, so a longer or shorter s fails at the
    // first differing byte.
    for (int i = 0;; ++i) {
        if (dm::asciiLower(m_buffer[i]) != dm::asciiLower(s[i])) return 0;
        if (m_buffer[i] == '\0') return 1;
    }
}

// Matches when the first n bytes agree or both strings end together within them. For example,
// "Hello" against "HELP" with n = 3 and exact 0 gives 1. An n of zero or less gives 1 for any
// non-empty text.
int CText::NCompare(const char* s, int n, int exact) const {
    if (IsEmpty() || !s) return 0;
    for (int i = 0; i < n; ++i) {
        const char a = exact ? m_buffer[i] : dm::asciiLower(m_buffer[i]);
        const char b = exact ? s[i] : dm::asciiLower(s[i]);
        if (a != b) return 0;
        if (a == '\0') return 1;
    }
    return 1;
}

CText& CText::operator+=(char c) {
    Append(c);
    return *this;
}

CText& CText::operator+=(const char* s) {
    AddString(s);
    return *this;
}

CText& CText::operator+=(const CText& t) {
    if (t.m_buffer) AddString(t.m_buffer, t.m_length);
    return *this;
}

void CText::SetGrowBy(int n) {
    // A grow step of zero or less is ignored.
    if (n > 0) m_growBy = n;
}

// These go through exact Compare, so an empty text is never == anything and is always != anything.
bool CText::operator==(const char* s) const { return Compare(s, 1) != 0; }
bool CText::operator!=(const char* s) const { return Compare(s, 1) == 0; }
// A CText with no buffer passes null, which Compare treats as no match.
bool CText::operator==(const CText& t) const { return Compare(t.m_buffer, 1) != 0; }
bool CText::operator!=(const CText& t) const { return Compare(t.m_buffer, 1) == 0; }
char CText::operator[](int i) const { return GetAt(i); }
CText::operator const char*() const { return m_buffer; }

int CText::Strip() { return 0; }

CToken::CToken() = default;
CToken::CToken(const char* s) : CText(s) {}
CToken::CToken(const CToken& other) = default;
CToken::~CToken() = default;
CToken& CToken::operator=(const CToken& other) = default;
