// SPDX-License-Identifier: MIT
// Small rules of Korean text shared by the memo window, messaging and chat: which particle
// follows a name.
#pragma once

#include <string>
#include <string_view>

namespace dm::hangul {

// True when `nameUtf8` is read with a final consonant (받침), which picks 이/은/을/과 over
// 가/는/를/와. The name's last letter or digit counts; a trailing bracketed part ("박민 (영업)")
// is skipped, as the particle follows the word before it. A Hangul syllable counts by its
// final consonant; a digit by its Korean reading (0, 1, 3, 6, 7, 8 end in one: 영 일 삼 육 칠 팔);
// a Latin name when it ends in m, n, l or ng (Kim, John, Paul, Young). Anything else (no letter
// or digit, Hanja, a lone jamo, invalid UTF-8) reads without one.
bool endsInFinalConsonant(std::string_view nameUtf8);

// The subject particle after `nameUtf8`: "이" or "가".
std::string subjectParticle(std::string_view nameUtf8);
// The topic particle: "은" or "는".
std::string topicParticle(std::string_view nameUtf8);
// The object particle: "을" or "를".
std::string objectParticle(std::string_view nameUtf8);
// The particle "with": "과" or "와".
std::string withParticle(std::string_view nameUtf8);

} // namespace dm::hangul
