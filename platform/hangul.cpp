// SPDX-License-Identifier: MIT
#include "platform/hangul.h"

#include "platform/asciicase.h"
#include "platform/cp949.h"

namespace dm::hangul {
namespace {
constexpr char16_t kFirstSyllable = 0xAC00, kLastSyllable = 0xD7A3;
constexpr int kFinalConsonants = 28; // including "no final consonant"

// Only 0x3000 and non-alphanumeric ASCII are silent; other non-ASCII characters stop the trimming
// and are judged as the last letter.
bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Spaces, punctuation and the ideographic space carry no sound.
bool isSilent(char16_t c) { return c == 0x3000 || (c < 0x80 && !isAsciiLetter(c) && !isAsciiDigit(c)); }

} // namespace

bool endsInFinalConsonant(std::string_view nameUtf8) {
    std::u16string name = cp949::utf8ToUtf16(nameUtf8);
    for (;;) {
        while (!name.empty() && isSilent(name.back()) && name.back() != u')' && name.back() != u']') name.pop_back();
        if (name.empty()) return false;
        if (name.back() != u')' && name.back() != u']') break;
        // A bracketed part at the end: the particle follows what stands before it.
        const char16_t open = name.back() == u')' ? u'(' : u'[';
        // The nearest opener before the end is taken; for "박민 (영업)" the erase leaves "박민 ", and
        // the next pass trims the space.
        const size_t at = name.find_last_of(open);
        // With nothing before the bracket, only the closer is dropped, so "(영업)" is judged by 업.
        if (at == std::u16string::npos || at == 0) name.pop_back(); // unmatched, or nothing before it
        else name.erase(at);
    }
    const char16_t last = name.back();
    // Index 0 within each group of 28 is the syllable without a final: 가 gives false.
    if (last >= kFirstSyllable && last <= kLastSyllable) return (last - kFirstSyllable) % kFinalConsonants != 0;
    if (isAsciiDigit(last)) return std::u16string_view(u"013678").find(last) != std::u16string_view::npos;
    if (isAsciiLetter(last)) {
        const char16_t l = asciiLower(last);
        // "ng" is checked by the previous character, so "Young" counts while "Greg" does not.
        return l == u'm' || l == u'n' || l == u'l' || (l == u'g' && name.size() >= 2 && asciiLower(name[name.size() - 2]) == u'n');
    }
    // Hanja, lone jamo, U+FFFD and other non-ASCII characters all give false.
    return false;
}

std::string subjectParticle(std::string_view nameUtf8) { return endsInFinalConsonant(nameUtf8) ? "이" : "가"; }
std::string topicParticle(std::string_view nameUtf8) { return endsInFinalConsonant(nameUtf8) ? "은" : "는"; }
std::string objectParticle(std::string_view nameUtf8) { return endsInFinalConsonant(nameUtf8) ? "을" : "를"; }
std::string withParticle(std::string_view nameUtf8) { return endsInFinalConsonant(nameUtf8) ? "과" : "와"; }

} // namespace dm::hangul
