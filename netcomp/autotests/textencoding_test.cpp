// SPDX-License-Identifier: MIT
#include "netcomp/textencoding.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Freed {
    void operator()(char* p) const { CfxFreeEncodeTextData(p); }
};
using Result = std::unique_ptr<char, Freed>;

std::string text(const Result& r) { return r ? std::string(r.get()) : "<null>"; }

// Each row runs through the encoder. Letters, digits and the kept punctuation (& - . = [ ] ^ _ ` {
// | } ~) pass through unchanged. Every other byte becomes "%" plus two lowercase hex digits,
// including controls and bytes of 0x80 and up, so '@' (0x40) becomes "%40" and a tab becomes
// "%09". Empty input yields a null result, the same as null input.
TEST(TextEncodingTest, EncodesEverythingButTheKeptBytes) {
    struct Row {
        const char* input;
        const char* encoded;
    } rows[] = {
        {"a b&c", "a%20b&c"},
        {"_~", "_~"},
        {"@", "%40"},
        {"/", "%2f"},
        {"AZaz09&-.=[]^`{|}", "AZaz09&-.=[]^`{|}"},
        {"!\"#$%'()*+,/:;<>?", "%21%22%23%24%25%27%28%29%2a%2b%2c%2f%3a%3b%3c%3e%3f"},
        {"\xB1\xE8\xFF\x01\t", "%b1%e8%ff%01%09"},
        {"CMD=LOGOFF&SSID={A-B}&UID=\xB1\xE8", "CMD=LOGOFF&SSID={A-B}&UID=%b1%e8"},
        {"", "<null>"},
        {nullptr, "<null>"},
    };
    for (const auto& r : rows) EXPECT_EQ(text(Result(CfxEncodeTextData(r.input))), r.encoded) << r.encoded;
}

// The decoder turns '+' into a space and reads %XX with hex digits of either case. Escapes that
// are malformed or cut short stay literal: in "%%41" the first '%' is not followed by two hex
// digits, so it is kept, then "%41" gives "A". Whitespace is trimmed from both ends after
// decoding, and a decoded NUL ends the string.
TEST(TextEncodingTest, DecodesPercentAndPlusAndTrims) {
    struct Row {
        const char* input;
        const char* decoded;
    } rows[] = {
        {" a+b%41%2f ", "a bA/"},
        {"%4A%4a%4b", "JJK"},
        {"%ea%b9%80", "\xEA\xB9\x80"},
        {"%20%09x%20y%0d%0a", "x y"},
        {"100%", "100%"},
        {"%zz%4", "%zz%4"},
        {"%%41", "%A"},
        {"a%00b", "a"},
        {"", ""},
        {nullptr, "<null>"},
    };
    for (const auto& r : rows) EXPECT_EQ(text(Result(CfxDecodeTextData(r.input))), r.decoded) << r.decoded;
}

// Byte 0 is left out because it would end the C string. The last call checks that freeing null is
// accepted.
TEST(TextEncodingTest, DecodingUndoesEncodingOfEveryByte) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += char(c);
    const std::string inner = "x" + all + "y"; // whitespace at the ends would be trimmed
    Result encoded(CfxEncodeTextData(inner.c_str()));
    ASSERT_TRUE(encoded);
    Result decoded(CfxDecodeTextData(encoded.get()));
    EXPECT_EQ(text(decoded), inner);
    CfxFreeEncodeTextData(nullptr);
}

} // namespace
