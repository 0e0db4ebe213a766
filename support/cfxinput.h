// SPDX-License-Identifier: MIT
// Input helpers: the Hangul/English mistype conversion (our own converter, platform/haneng) and
// the handwriting tablet, which relies on an outside module not provided on this platform and so
// reports itself unavailable. Messages go through dm::prompter().
#pragma once

#include "support/supportlib_export.h"

#include <cstddef>
#include <string>

class QWidget;

namespace dm {
class Prompter;
}
namespace dm::support {
// The program hands the library the prompter its messages go through (the mistype
// conversion's). The prompter service is the process-wide one of libdmprompter, so this installs
// `prompter` for the whole program, as setPrompter() does: not owned (nullptr: the default);
// returns the one installed before.
SUPPORTLIB_EXPORT Prompter* usePrompter(Prompter* prompter);
} // namespace dm::support

// Texts of this many characters or more are left alone by the mistype conversion.
inline constexpr size_t kHanEngMaxChars = 129;

// Converts a UTF-8 text typed in the wrong keyboard mode, in place, in the direction the text
// itself suggests (two-set Korean layout <-> Latin letters). Texts of 129 or more characters
// (Unicode characters, not bytes) are left alone (false, no message); a text with nothing to
// convert (empty, or without Latin letters and Hangul) shows "한영 오타 변환할 내용이 없습니다.".
// Returns true when the text changed. `window` would get its input method switched to the
// result's mode; input method frameworks keep that state themselves, so it is unused.
SUPPORTLIB_EXPORT bool CfxDoHanEngConv(std::string& text, QWidget* window);

// True when the handwriting module is loaded: never on this platform.
SUPPORTLIB_EXPORT bool CfxPenEditAvailable();
// Shows or hides the handwriting tablet; false (nothing happens) without the module.
SUPPORTLIB_EXPORT bool CfxShowRecTablet(QWidget* window, bool show, int flag);
