// SPDX-License-Identifier: MIT
#include "support/cfxinput.h"

#include <gtest/gtest.h>

#include "platform/prompter.h"

namespace {
std::string repeated(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}
} // namespace

TEST(CfxDoHanEngConv, ReportsWhatIsMissingAndNeverChangesTheText) {
    struct Case { std::string text; const char* message; };
    const Case cases[] = {
        {"", "한영 오타 변환할 내용이 없습니다."},
        {"rkskek", "한/영 오타변환 모듈(ACHan.DLL)이 설치되지 않았습니다."},
        {std::string(128, 'a'), "한/영 오타변환 모듈(ACHan.DLL)이 설치되지 않았습니다."},
        {std::string(129, 'a'), nullptr},      // too long: left alone silently
        {repeated("한", 64), "한/영 오타변환 모듈(ACHan.DLL)이 설치되지 않았습니다."}, // 128 CP949 bytes
        {repeated("한", 65), nullptr},                                                  // 130 CP949 bytes
    };
    for (const Case& c : cases) {
        dm::ScriptedPrompter scripted;
        dm::ScopedPrompter scope(scripted);
        std::string text = c.text;
        EXPECT_FALSE(CfxDoHanEngConv(text, nullptr));
        EXPECT_EQ(text, c.text);
        if (c.message)
            EXPECT_EQ(scripted.texts(), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(scripted.texts().empty());
    }
    EXPECT_FALSE(CfxPenEditAvailable());
    EXPECT_FALSE(CfxShowRecTablet(nullptr, true, 0));
}
