// SPDX-License-Identifier: MIT
// Hangul/English mistype conversion: text typed with the keyboard in the wrong mode, converted
// between the standard two-set Korean layout (dubeolsik) and the Latin letters of the same keys.
// "dkssudgktpdy" becomes "안녕하세요" and back. Syllables are composed as a Korean input method
// composes them (double consonants from the shifted keys, compound vowels, compound final
// consonants that split again before a vowel) and decomposed into the keys that type them.
// Characters that are neither convertible letters nor Hangul pass through unchanged.
//
// Plain C++; works on UTF-16 (all Hangul is in the Basic Multilingual Plane), with UTF-8
// wrappers. Never fails: any input gives an output.
#pragma once

#include <string>
#include <string_view>

namespace dm::haneng {

enum class Direction {
    None,     // nothing convertible in the text
    ToHangul, // the text was typed in Latin mode: make it Hangul
    ToLatin,  // the text was typed in Hangul mode: make it Latin letters
};

// The direction a text is converted in: towards Latin when it holds more Hangul characters
// (syllables and compatibility jamo) than ASCII letters, towards Hangul when it holds at least
// as many ASCII letters as Hangul characters and at least one of them, None when it holds neither.
Direction detectDirection(std::u16string_view text);

// Latin keys to Hangul: every ASCII letter is read as the key of the two-set layout (shifted
// Q W E R T O P give ㅃ ㅉ ㄸ ㄲ ㅆ ㅒ ㅖ; other capitals type as their small letters) and the
// jamo are composed into syllables.
std::u16string latinToHangul(std::u16string_view text);
// Hangul to Latin keys: syllables and compatibility jamo (ㄱ … ㅣ) become the keys that type
// them; compound vowels and compound finals become two keys.
std::u16string hangulToLatin(std::u16string_view text);

struct Conversion {
    std::u16string text;
    Direction direction = Direction::None; // None: `text` is the input unchanged
};
// Detects the direction and converts the whole text in it.
Conversion convertAuto(std::u16string_view text);

// The same on UTF-8 (invalid UTF-8 reads as U+FFFD, which passes through).
struct Utf8Conversion {
    std::string text;
    Direction direction = Direction::None;
};
Utf8Conversion convertAutoUtf8(std::string_view text);
std::string convertUtf8(std::string_view text, Direction direction);

} // namespace dm::haneng
