// SPDX-License-Identifier: MIT
#include "support/cfxinput.h"

#include "platform/cp949.h"
#include "platform/haneng/haneng.h"
#include "platform/prompter.h"

namespace {

// Unicode characters, so that a Hangul text counts as long as it looks.
size_t characterCount(const std::u16string& text) {
    size_t count = 0;
    for (char16_t c : text)
        if (c < 0xDC00 || c > 0xDFFF) ++count; // the second half of a surrogate pair adds nothing
    return count;
}

} // namespace

dm::Prompter* dm::support::usePrompter(dm::Prompter* prompter) { return dm::setPrompter(prompter); }

bool CfxDoHanEngConv(std::string& text, QWidget* /*window*/) {
    const std::u16string wide = dm::cp949::utf8ToUtf16(text);
    if (characterCount(wide) >= kHanEngMaxChars) return false;
    const dm::haneng::Conversion converted = dm::haneng::convertAuto(wide);
    if (converted.direction == dm::haneng::Direction::None) {
        dm::showMessage("한영 오타 변환할 내용이 없습니다.");
        return false;
    }
    std::string result = dm::cp949::utf16ToUtf8(converted.text);
    if (result == text) return false;
    text = std::move(result);
    return true;
}

bool CfxPenEditAvailable() { return false; }

bool CfxShowRecTablet(QWidget* /*window*/, bool /*show*/, int /*flag*/) { return false; }
