// SPDX-License-Identifier: MIT
#include "netcomp/xmltext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text is copied by its length, and a null buffer is shown as "<null>", so null and empty
// compare differently.
std::string str(const CText& t) { return t.GetString() ? std::string(t.GetString(), size_t(t.GetLength())) : "<null>"; }

// A new CText has a null buffer. SetString returns the length it stored. Setting "" gives a buffer
// that is non-null but empty, while nullptr empties the text back to null.
TEST(CTextTest, SettingClipsToTheStringAndNullEmpties) {
    CText t;
    EXPECT_EQ(t.GetString(), nullptr);
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.SetString("abcdef", 3), 3);
    EXPECT_EQ(str(t), "abc");
    EXPECT_EQ(t.SetString("xy", 10), 2); // n beyond the string is clipped to its length
    EXPECT_EQ(str(t), "xy");
    // The source points inside the buffer being replaced, and the result must still be "y".
    t.SetString(t.GetString() + 1); // setting from our own bytes
    EXPECT_EQ(str(t), "y");
    EXPECT_EQ(t.SetString(nullptr), 0);
    EXPECT_EQ(t.GetString(), nullptr);
    t.SetString("");
    ASSERT_NE(t.GetString(), nullptr);
    EXPECT_TRUE(t.IsEmpty());
}

// Appending byte by byte with a grow step of 1 must keep all 100,000 bytes in order.
TEST(CTextTest, AppendingGrowsAndKeepsEveryByte) {
    CText t;
    t.SetGrowBy(1);
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        const char c = char('a' + i % 26);
        t.Append(c);
        expected += c;
    }
    EXPECT_EQ(str(t), expected);
    // A count of 2 takes only "12" from "123456".
    t.AddString("123456", 2);
    t += "!";
    t += '?';
    EXPECT_EQ(str(t).substr(expected.size()), "12!?");
    CText self("ab");
    // The source is the text's own buffer, which can move while it grows, and the result must
    // still be "abab".
    self.AddString(self.GetString()); // appending our own bytes while the buffer moves
    EXPECT_EQ(str(self), "abab");
    // The copy has its own bytes, so changing it leaves the original as it was.
    CText copy(self);
    copy.SetAt(0, 'X');
    EXPECT_EQ(str(self), "abab");
    EXPECT_EQ(str(copy), "Xbab");
}

// Reads outside 0..length-1 give '\0', and writes there are ignored.
TEST(CTextTest, IndexingOutsideTheTextIsHarmless) {
    CText t("abc");
    EXPECT_EQ(t.GetAt(2), 'c');
    EXPECT_EQ(t.GetAt(3), '\0');
    EXPECT_EQ(t.GetAt(-1), '\0');
    EXPECT_EQ(t[1], 'b');
    t.SetAt(3, 'x');
    t.SetAt(-1, 'x');
    EXPECT_EQ(str(t), "abc");
}

// Mid(start, count) clamps start to 0 and clips count to the end of the text, so Mid(-2, 2) gives
// "ab". A start past the end or a negative count gives "". Left and Right take at most the whole
// text, and Right(0) gives "".
TEST(CTextTest, SubstringsClipToTheText) {
    struct Row {
        const char* op;
        int a, b;
        const char* expected;
    } rows[] = {
        {"mid", 1, 3, "bcd"}, {"mid", 4, 10, "ef"}, {"mid", 9, 2, ""},  {"mid", -2, 2, "ab"},
        {"mid", 2, -1, ""},   {"left", 2, 0, "ab"}, {"left", 99, 0, "abcdef"}, {"right", 2, 0, "ef"},
        {"right", 99, 0, "abcdef"}, {"right", 0, 0, ""},
    };
    const CText t("abcdef");
    for (const auto& r : rows) {
        const std::string op = r.op;
        const CText got = op == "mid" ? t.Mid(r.a, r.b) : op == "left" ? t.Left(r.a) : t.Right(r.a);
        EXPECT_EQ(str(got), r.expected) << op << " " << r.a << " " << r.b;
    }
}

// Find and ReverseFind return an index, or -1 when the byte is absent or the text is null.
// FindWhite finds the space at index 2, after the 0xB1 byte.
TEST(CTextTest, FindingBytesAndWhitespace) {
    const CText t("a\xB1 b a");
    EXPECT_EQ(t.Find('a'), 0);
    EXPECT_EQ(t.ReverseFind('a'), 5);
    EXPECT_EQ(t.Find('z'), -1);
    EXPECT_EQ(t.FindWhite(), 2);
    EXPECT_EQ(CText("\xA0\x85x").FindWhite(), -1); // bytes >= 0x80 are never whitespace
    EXPECT_EQ(CText().Find('a'), -1);
    EXPECT_EQ(CText().FindWhite(), -1);
}

// The trim calls return the length that remains, not the count removed. After the six whitespace
// bytes are trimmed, 8 bytes are left, and after the right trim, 5. Byte 0xA0 is kept.
TEST(CTextTest, TrimmingRemovesTheSixWhitespaceBytesOnly) {
    CText t(" \t\n\v\f\r\xA0x y\xA0\r\n ");
    EXPECT_EQ(t.TrimLeft(), 8);
    EXPECT_EQ(str(t), "\xA0x y\xA0\r\n ");
    EXPECT_EQ(t.TrimRight(), 5);
    EXPECT_EQ(str(t), "\xA0x y\xA0");
    CText blank("  \t");
    blank.TrimLeft();
    EXPECT_TRUE(blank.IsEmpty());
}

// The exact flag makes the comparison case-sensitive, and 0 ignores ASCII case. A result of 1
// means equal. A null or empty text never compares equal. NCompare checks n bytes, so "ab" against
// "abc" with n = 3 is not equal.
TEST(CTextTest, ComparingExactlyOrIgnoringAsciiCase) {
    struct Row {
        const char* text;
        const char* other;
        int n;
        int exact;
        int equal;
    } rows[] = {
        {"Name", "Name", -1, 1, 1},  {"Name", "name", -1, 1, 0}, {"Name", "nAME", -1, 0, 1},
        {"Name", "Names", -1, 0, 0}, {"\xB1\xE8", "\xB1\xE8", -1, 0, 1},
        {"", "", -1, 1, 0}, // an empty text equals nothing
        {"abc", nullptr, -1, 1, 0},  {"abcdef", "ABCxyz", 3, 0, 1}, {"abcdef", "ABCxyz", 4, 0, 0},
        {"abcdef", "abc", 3, 1, 1},  {"ab", "abc", 3, 1, 0},
    };
    for (const auto& r : rows) {
        const CText t(r.text);
        const int got = r.n < 0 ? t.Compare(r.other, r.exact) : t.NCompare(r.other, r.n, r.exact);
        EXPECT_EQ(got, r.equal) << r.text << " vs " << (r.other ? r.other : "null") << " n=" << r.n;
    }
    EXPECT_TRUE(CText("x") == "x");
    EXPECT_TRUE(CText("x") != "X");
    EXPECT_TRUE(CText("x") == CText("x"));
}

// CToken takes CText's appending: "<a>" plus "b" gives "<a>b".
TEST(CTextTest, TokenIsAText) {
    CToken token("<a>");
    token += "b";
    EXPECT_EQ(str(token), "<a>b");
    EXPECT_EQ(token.Strip(), 0);
}

} // namespace
