// SPDX-License-Identifier: MIT
// memotool haneng: the Hangul/English mistype conversion of a text (two-set layout), in the
// direction the text suggests or the one asked for.
#include "command.h"

#include "platform/haneng/haneng.h"

#include <iostream>

namespace {

// Options count only before the first text word and before "--". For example, "--hangul abc
// --latin" forces ToHangul on the text "abc --latin".
int runHanEng(const std::vector<std::string>& args) {
    using dm::haneng::Direction;
    Direction forced = Direction::None;
    std::string text;
    bool haveText = false, optionsEnd = false;
    for (const std::string& a : args) {
        const bool option = !haveText && !optionsEnd;
        if (option && a == "--") {
            optionsEnd = true;
        } else if (option && a == "--hangul") {
            forced = Direction::ToHangul;
        } else if (option && a == "--latin") {
            forced = Direction::ToLatin;
        } else {
            // Words are joined with single spaces, so the shell's original spacing is lost.
            if (haveText) text += ' ';
            text += a;
            haveText = true;
        }
    }
    if (!haveText) return memotool::fail("usage: memotool haneng [--hangul|--latin] TEXT...");
    // A forced direction converts without asking whether the text suits it.
    if (forced != Direction::None) {
        std::cout << dm::haneng::convertUtf8(text, forced) << "\n";
        return 0;
    }
    const dm::haneng::Utf8Conversion c = dm::haneng::convertAutoUtf8(text);
    // Auto mode fails when it finds neither Latin letters nor Hangul.
    if (c.direction == Direction::None) return memotool::fail("nothing to convert: no Latin letters or Hangul");
    std::cout << c.text << "\n";
    return 0;
}

} // namespace

REGISTER_COMMAND("haneng", "haneng [--hangul|--latin] TEXT  convert text typed in the wrong keyboard mode", runHanEng);
