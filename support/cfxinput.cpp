// SPDX-License-Identifier: MIT
#include "support/cfxinput.h"

#include "platform/cp949.h"
#include "platform/prompter.h"

namespace {
constexpr size_t kMaxConvertible = 128; // bytes; the module's buffer is sized for shorter texts
} // namespace

bool CfxDoHanEngConv(std::string& text, QWidget* /*window*/) {
    if (dm::cp949::fromUtf8(text).size() > kMaxConvertible) return false;
    if (text.empty()) {
        dm::showMessage("한영 오타 변환할 내용이 없습니다.");
        return false;
    }
    // The conversion module is an outside component that this platform does not provide.
    dm::showMessage("한/영 오타변환 모듈(ACHan.DLL)이 설치되지 않았습니다.", dm::PromptIcon::Warning);
    return false;
}

bool CfxPenEditAvailable() { return false; }

bool CfxShowRecTablet(QWidget* /*window*/, bool /*show*/, int /*flag*/) { return false; }
