// SPDX-License-Identifier: MIT
#include "support/cfxencrypt.h"

#include <gtest/gtest.h>

#include <set>

TEST(CfxMsRand, MatchesTheRuntimeSequence) {
    // srand(1) in the Microsoft runtime yields 41, 18467, 6334, 26500, 19169.
    CfxMsRand rng(1);
    for (int expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(rng.next(), expected);
}

TEST(CfxEncrypt, AlwaysSeventyEightCharactersInTheTwoBands) {
    const std::string longText(200, 'z');
    const std::string hangul = "\xB1\xE8\xC3\xB6\xBC\xF6"; // CP949 bytes, negative as signed chars
    const std::pair<std::string, std::string> inputs[] = {
        {"", ""}, {"kim", ""}, {"kim", "secret"}, {hangul, hangul}, {longText, longText}, {std::string("\x80\xFF", 2), "\x7F"},
    };
    for (const auto& [key, secret] : inputs) {
        std::string out;
        ASSERT_TRUE(CfxEncrypt(key, secret, out));
        ASSERT_EQ(out.size(), 78u) << key << "/" << secret;
        for (unsigned char c : out) EXPECT_TRUE((c >= 0x30 && c <= 0x3F) || (c >= 0x70 && c <= 0x7F)) << int(c);
    }
}

TEST(CfxEncrypt, EqualInputsEqualResultsAndDifferentPasswordsDiffer) {
    std::string a, b, c, d;
    CfxEncrypt("kim", "pass1", a);
    CfxEncrypt("kim", "pass1", b);
    CfxEncrypt("kim", "pass2", c);
    CfxEncrypt("lee", "pass1", d);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, d);
    std::set<std::string> distinct;
    for (int i = 0; i < 50; ++i) {
        std::string out;
        CfxEncrypt("id", "pw" + std::to_string(i), out);
        distinct.insert(out);
    }
    EXPECT_EQ(distinct.size(), 50u);
}

TEST(CfxEncrypt, FollowsTheAlgorithmStepByStep) {
    // Recompute one result independently: text, seed from absolute byte values, runtime generator.
    const std::string key = "ab", secret = "\xC7\xD1";
    std::string text = "V#" + key + secret + "#p";
    while (text.size() <= 80) text += '*';
    uint32_t seed = 0;
    for (char ch : text) seed += uint32_t(std::abs(int(static_cast<signed char>(ch))));
    uint32_t state = seed;
    std::string expected;
    for (int i = 0; i < 78; ++i) {
        state = state * 214013u + 2531011u;
        int r = int((state >> 16) & 0x7FFF) % 255;
        expected += char(((text[i] ^ r) & 0x7F) | 0x30);
    }
    std::string out;
    CfxEncrypt(key, secret, out);
    EXPECT_EQ(out, expected);
}
