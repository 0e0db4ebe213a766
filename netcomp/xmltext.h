// SPDX-License-Identifier: MIT
// The XML component's byte string: a growable, NUL-terminated run of bytes (CP949 passes through
// untouched). Lengths are ints as in the exported interface; a text never grows past INT_MAX - 1.
#pragma once

#include "netcomp/xmlarena.h"
#include "netcomp/xmlcomponent_export.h"

// A source sees the component under one set of class names: netcomp's or updatesvc's.
#define DM_XML_COMPONENT_DECLARED 1

namespace dm::xml {

// The whitespace of the XML component: space, tab, LF, VT, FF and CR. Bytes >= 0x80 never are.
inline bool isWhite(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

} // namespace dm::xml

class XMLCOMPONENT_EXPORT CText {
public:
    CText();
    CText(const char* s); // NOLINT(google-explicit-constructor): texts convert freely
    CText(const CText& other);
    CText(CText&& other) noexcept;
    ~CText();
    CText& operator=(const CText& other);
    CText& operator=(CText&& other) noexcept;
    CText& operator=(const char* s);

    // Replace the contents by s, or by its first n bytes (n clipped to strlen(s)). A null s, or
    // a failed allocation, leaves the text emptied. Return the new length.
    int SetString(const char* s);
    int SetString(const char* s, int n);
    // Append one byte, a string, or at most n bytes of it. On a failed allocation the text is
    // unchanged. Return the new length.
    int Append(char c);
    int AddString(const char* s);
    int AddString(const char* s, int n);

    // Free the buffer; GetString() is null afterwards.
    void Empty();
    // True when there is no buffer or its first byte is NUL.
    int IsEmpty() const;
    int GetLength() const;
    // The bytes, NUL-terminated; null while the text was never set or has been emptied.
    const char* GetString() const;

    // The byte at i, or NUL when i is not within the text; SetAt ignores such an i.
    char GetAt(int i) const;
    void SetAt(int i, char c);

    // count bytes from first (both clipped to the text); Left(n) = Mid(0, n), Right(n) = the
    // last n bytes.
    CText Mid(int first, int count) const;
    CText Left(int n) const;
    CText Right(int n) const;

    // Index of the first (last) byte c, or of the first whitespace byte; -1 when there is none.
    int Find(char c) const;
    int ReverseFind(char c) const;
    int FindWhite() const;

    // Remove leading (trailing) whitespace; return the new length.
    int TrimLeft();
    int TrimRight();

    // 1 when the text equals s (byte for byte when exact is nonzero, else ignoring ASCII case);
    // 0 when they differ, when this text is empty or when s is null. NCompare looks at the first
    // n bytes only.
    int Compare(const char* s, int exact) const;
    int NCompare(const char* s, int n, int exact) const;

    CText& operator+=(char c);
    CText& operator+=(const char* s);
    CText& operator+=(const CText& t);
    bool operator==(const char* s) const;
    bool operator!=(const char* s) const;
    bool operator==(const CText& t) const;
    bool operator!=(const CText& t) const;
    char operator[](int i) const; // GetAt
    operator const char*() const; // NOLINT(google-explicit-constructor): GetString

    // The number of bytes the buffer grows by at least when it is full (default 10).
    void SetGrowBy(int n);
    // Kept for callers of the exported interface: does nothing and returns 0.
    int Strip();

private:
    friend class CTokenList;
    friend class CXMLNode;
    friend class CXMLNodeList;
    friend class CParamList;
    friend class CXMLParser;

    // A text whose bytes are a NUL-terminated copy of `length` bytes kept in `arena`, as
    // setInArena leaves it.
    CText(dm::xml::Arena& arena, const char* bytes, int length)
        : m_buffer(arena.copy(bytes, size_t(length))), m_capacity(length + 1), m_length(length), m_borrowed(true) {}

    // Makes room for `extra` more bytes plus the NUL; false (text untouched) when impossible.
    bool reserveMore(int extra);
    // Sets the text to a NUL-terminated copy of `length` bytes kept in `arena`, which must
    // outlive the text. The text may rewrite those bytes in place; it moves to a buffer of its
    // own when it has to grow, and never frees them.
    void setInArena(dm::xml::Arena& arena, const char* bytes, int length) {
        if (m_buffer) Empty();
        m_buffer = arena.copy(bytes, size_t(length));
        m_length = length;
        m_capacity = length + 1;
        m_borrowed = true;
    }

    char* m_buffer = nullptr;
    int m_capacity = 0;
    int m_length = 0;
    int m_growBy = 10;
    bool m_borrowed = false; // m_buffer belongs to an arena
};

// One token of input: a tag, a comment, a script body or a run of text.
class XMLCOMPONENT_EXPORT CToken : public CText {
public:
    CToken();
    CToken(const char* s); // NOLINT(google-explicit-constructor)
    CToken(const CToken& other);
    ~CToken();
    CToken& operator=(const CToken& other);
    using CText::operator=;

private:
    friend struct dm::xml::ArenaPlacement;
    dm::xml::ArenaMark m_arenaMark;
};
