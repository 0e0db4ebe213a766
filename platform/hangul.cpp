// SPDX-License-Identifier: MIT
#include "platform/hangul.h"

#include "platform/cp949.h"

namespace dm::hangul {
namespace {
constexpr char16_t kFirstSyllable = 0xAC00, kLastSyllable = 0xD7A3;
constexpr int kFinalConsonants = 28; // including "no final consonant"
} // namespace

std::string subjectParticle(std::string_view nameUtf8) {
    const std::u16string name = cp949::utf8ToUtf16(nameUtf8);
    for (auto it = name.rbegin(); it != name.rend(); ++it) {
        if (*it < kFirstSyllable || *it > kLastSyllable) continue;
        return (*it - kFirstSyllable) % kFinalConsonants != 0 ? "이" : "가";
    }
    return "가";
}

} // namespace dm::hangul
