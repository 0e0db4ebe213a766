// SPDX-License-Identifier: MIT
// Small rules of Korean text shared by the memo window, messaging and chat: which particle
// follows a name.
#pragma once

#include <string>
#include <string_view>

namespace dm::hangul {

// The subject particle after `nameUtf8`: "이" when the name's last Hangul syllable has a final
// consonant, otherwise "가" (also for names without any Hangul syllable). Invalid UTF-8 is
// read as replacement characters, which are not Hangul.
std::string subjectParticle(std::string_view nameUtf8);
// The particle "with" after `nameUtf8`: "과" after a final consonant of the last Hangul syllable,
// otherwise "와" (also for names without any Hangul syllable).
std::string withParticle(std::string_view nameUtf8);

} // namespace dm::hangul
