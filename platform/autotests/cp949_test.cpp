// SPDX-License-Identifier: MIT
#include "platform/cp949.h"

#include <gtest/gtest.h>

using namespace dm;

TEST(Cp949, RoundTripsHangulIncludingExtendedSyllables) {
    // 똠 is one of the syllables beyond EUC-KR: its trail byte is the ASCII letter 'c'.
    struct Case { const char* utf8; std::string bytes; } cases[] = {
        {"가", "\xB0\xA1"},
        {"똠", "\x8C\x63"},
        {"코반메모파일", "\xC4\xDA\xB9\xDD\xB8\xDE\xB8\xF0\xC6\xC4\xC0\xCF"},
        {"abc 123", "abc 123"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp949::fromUtf8(c.utf8), c.bytes) << c.utf8;
        EXPECT_EQ(cp949::toUtf8(c.bytes), c.utf8) << c.utf8;
    }
}

TEST(Cp949, UnmappableAndUndecodableInputIsReplaced) {
    bool all = true;
    EXPECT_EQ(cp949::fromUtf8("a\xF0\x9F\x98\x80" "b", &all), "a?b"); // emoji
    EXPECT_FALSE(all);
    EXPECT_EQ(cp949::toUtf8("\xB0"), "\xEF\xBF\xBD");       // lead byte at the end
    EXPECT_EQ(cp949::toUtf8("\xFF" "A"), "\xEF\xBF\xBD" "A"); // 0xFF never leads
    EXPECT_EQ(cp949::fromUtf8("\xC3\x28"), "?(");           // broken UTF-8
    EXPECT_FALSE(cp949::encodeChar(0x1F600));
    EXPECT_EQ(*cp949::encodeChar(U'똠'), 0x8C63);
}

TEST(Cp949, Utf16RoundTripKeepsSurrogatePairs) {
    std::u16string text = u"메모 \U0001F600";
    EXPECT_EQ(cp949::utf8ToUtf16(cp949::utf16ToUtf8(text)), text);
    EXPECT_EQ(cp949::toUtf16("\x8C\x63"), u"똠");
}

TEST(Cp949, FixedFieldsNeverOverrunOrSplitACharacter) {
    char field[6];
    // 3 syllables = 6 bytes; only 5 fit before the NUL, so the third syllable is dropped whole.
    cp949::writeField(field, sizeof field, cp949::fromUtf8("가나다"));
    EXPECT_EQ(std::string(field, 6), std::string("\xB0\xA1\xB3\xAA\0\0", 6));
    cp949::writeField(field, sizeof field, "ab");
    EXPECT_EQ(std::string(field, 6), std::string("ab\0\0\0\0", 6));
    // A field filled to the brim by a foreign writer is read without running past it.
    const char full[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(cp949::readField(full, 4), "wxyz");
    EXPECT_EQ(cp949::readField("ab\0cd", 5), "ab");
    EXPECT_EQ(cp949::truncate("a\xB0\xA1", 2), "a");
}
