// SPDX-License-Identifier: MIT
#include "support/cfxencrypt.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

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

TEST(CfxEncrypt, StoredKeysStayTheSame) {
    // Users' stored PassKey values (and the Windows desktops' ones) were made by these very
    // results: a change to the scrambler locks every user out of their secure memos.
    const struct {
        std::string key, secret;
        const char* expected;
    } cases[] = {
        {"", "", "8t:u7=qp;u72|rz?~5|w8vv5|0>u|<4qz?24<1u5w;4q43:p<y12=4u7q|y7?r68:5psv1x:w|"},
        {"kimcs", "1234", "~}p9y2t378<5q?rx9zv233<<{30710tt}x:rr8pzq4vqx}y9z>:80{485=1w3><:;2{:p{8427|"},
        {"ab", "\xC7\xD1", "z?<723upw:x32q{}|{2u<=rx9xyzpt9=>{t69qp2vp4t168rppvzs4ws0rsqw{68~67~{u2xzt><"},
        // CP949 name and password
        {"\xB1\xE8\xC3\xB6\xBC\xF6", "\xBE\xCF\xC8\xA3", "zvs?4tp?~>88<r2=7>p:v9y6r26v09p}t{ywww376;yz2719?1=0sp5{}6981{rx?6s<r<93{w0pr"},
        // only the first 78 bytes of the text reach the result; all of it reaches the seed
        {std::string(200, 'z'), "x", "s87{>;<4{8r55p6{{y:u9trv?|x|ry5?;?7u?8?6y960wwu04:|07r7tqrs63w}p95<1~8x~2vqsy"},
        // bytes with the high bit set count by their absolute signed value
        {"id", std::string("\x80\xFF\x01", 3), "~53r31:3<26:512>p?v7}u14y=01|~16y~>>7;uzt828>v|7xrz<7w4}=z3:rps;z8:tvp2{yvx7"},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_TRUE(CfxEncrypt(c.key, c.secret, out));
        EXPECT_EQ(out, c.expected) << c.key << "/" << c.secret;
    }
}
