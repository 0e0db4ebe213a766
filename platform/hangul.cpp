// SPDX-License-Identifier: MIT
#include "platform/hangul.h"

#include "platform/cp949.h"

namespace dm::hangul {
namespace {
constexpr char16_t kFirstSyllable = 0xAC00, kLastSyllable = 0xD7A3;
constexpr int kFinalConsonants = 28; // including "no final consonant"

// True when the name's last Hangul syllable ends in a final consonant.
bool endsInFinalConsonant(std::string_view nameUtf8) {
    const std::u16string name = cp949::utf8ToUtf16(nameUtf8);
    for (auto it = name.rbegin(); it != name.rend(); ++it) {
        if (*it < kFirstSyllable || *it > kLastSyllable) continue;
        return (*it - kFirstSyllable) % kFinalConsonants != 0;
    }
    return false;
}

} // namespace

std::string subjectParticle(std::string_view nameUtf8) {
    return endsInFinalConsonant(nameUtf8) ? "이" : "가";
}

std::string withParticle(std::string_view nameUtf8) {
    return endsInFinalConsonant(nameUtf8) ? "과" : "와";
}

} // namespace dm::hangul
