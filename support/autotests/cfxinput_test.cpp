// SPDX-License-Identifier: MIT
#include "support/cfxinput.h"

#include <gtest/gtest.h>

#include "platform/prompter.h"

namespace {
std::string repeated(const std::string& unit, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += unit;
    return out;
}
// The converter's message for a text with no Latin letters or Hangul, including the empty one.
constexpr const char* kNothingToConvert = "한영 오타 변환할 내용이 없습니다.";
} // namespace

TEST(CfxDoHanEngConv, ConvertsTextsShorterThan129CharactersInTheirOwnDirection) {
    struct Case {
        std::string text;
        std::string result;       // the text afterwards
        bool changed;
        const char* message;      // nullptr: no message
    };
    const Case cases[] = {
        {"dkssudgktpdy", "안녕하세요", true, nullptr},
        {"안녕하세요", "dkssudgktpdy", true, nullptr},
        {"", "", false, kNothingToConvert},
        {"123 !?", "123 !?", false, kNothingToConvert},
        // 128 characters convert, 129 are left alone without a word; Hangul counts by
        // characters, not by its two CP949 bytes each.
        {repeated("rk", 64), repeated("가", 64), true, nullptr},
        {repeated("가", 128), repeated("rk", 128), true, nullptr},
        {repeated("가", 129), repeated("가", 129), false, nullptr},
        {std::string(129, 'a'), std::string(129, 'a'), false, nullptr},
        {repeated("😀", 126) + "rk", repeated("😀", 126) + "가", true, nullptr}, // 128: one character each
    };
    for (const Case& c : cases) {
        // A fresh prompter per case, so scripted.texts() holds only this case's messages.
        dm::ScriptedPrompter scripted;
        dm::ScopedPrompter scope(scripted);
        std::string text = c.text;
        // The limit compares characters with kHanEngMaxChars: 64 "rk" pairs are 128 characters and
        // convert, 129 of anything are refused silently, and each emoji counts once although it is
        // a surrogate pair.
        EXPECT_EQ(CfxDoHanEngConv(text, nullptr), c.changed) << c.text;
        EXPECT_EQ(text, c.result);
        if (c.message)
            EXPECT_EQ(scripted.texts(), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(scripted.texts().empty()) << c.text;
    }
}

// The handwriting functions report the module as missing and do nothing.
TEST(CfxInput, NoHandwritingModule) {
    EXPECT_FALSE(CfxPenEditAvailable());
    EXPECT_FALSE(CfxShowRecTablet(nullptr, true, 0));
}
