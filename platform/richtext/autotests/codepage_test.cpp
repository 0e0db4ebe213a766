// SPDX-License-Identifier: MIT
#include "platform/richtext/codepage.h"

#include <gtest/gtest.h>

using namespace dm::richtext;

TEST(CodePage, EncodingsDecodeBackToTheSameText) {
    // Every character a set's encoding holds, one after the other, decodes to itself: no
    // sequence runs into the next and no converter joins two of them.
    for (int charset : {0, 2, 77, 78, 79, 80, 81, 88, 89, 128, 129, 130, 134, 136, 161, 162, 163, 177, 178, 186,
                        204, 222, 238, 254}) {
        // Builds every encodable character of the set in code order, with its bytes concatenated,
        // then decodes the whole byte string at once.
        int codePage = codePageOfCharset(charset);
        const CodePageEncoding* encoding = codePageEncoding(codePage);
        ASSERT_NE(encoding, nullptr) << charset;
        std::u16string chars;
        std::string bytes;
        for (char32_t c = 1; c < 0x10000; ++c) {
            // `codes` is indexed by UTF-16 code unit; 0 means the character has no encoding, and
            // starting at 1 skips NUL.
            uint16_t code = encoding->codes[c];
            if (!code) continue;
            chars += char16_t(c);
            // Codes above 0xFF are two-byte sequences and are written lead byte first.
            if (code > 0xFF) bytes += char(code >> 8);
            bytes += char(code & 0xFF);
        }
        // Requiring more than 90 characters catches a table that is empty or nearly so.
        EXPECT_GT(chars.size(), 90u) << charset;
        std::u16string decoded = decodeCodePage(bytes, codePage);
        ASSERT_EQ(decoded.size(), chars.size()) << charset;
        for (size_t i = 0; i < chars.size(); ++i)
            if (decoded[i] != chars[i]) {
                // Only the first mismatch per set is reported, to keep the output short.
                ADD_FAILURE() << "charset " << charset << ": U+" << std::hex << int(chars[i]) << " read as U+" << int(decoded[i]);
                break;
            }
    }
    // UTF-8 and unknown code pages have no byte table.
    EXPECT_EQ(codePageEncoding(kCodePageUtf8), nullptr);
    EXPECT_EQ(codePageEncoding(12345), nullptr);
}

TEST(CodePage, CharacterSetsAndTheirCodePages) {
    struct Case {
        int charset, codePage;
    } cases[] = {{0, 1252}, {1, 0}, {2, kCodePageSymbol}, {77, 10000}, {78, 10001}, {79, 10003}, {89, 10007},
                 {128, 932}, {129, 949}, {136, 950}, {163, 1258}, {238, 1250}, {3, 0}, {-1, 0}};
    // Sets without a code page, such as 1, 3 and -1, map to 0.
    for (const auto& c : cases) EXPECT_EQ(codePageOfCharset(c.charset), c.codePage) << c.charset;
    EXPECT_EQ(charsetOfCodePage(1251), 204);
    EXPECT_EQ(charsetOfCodePage(65001), -1);
}
