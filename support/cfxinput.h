// SPDX-License-Identifier: MIT
// Input helpers: the Hangul/English mistype conversion and the handwriting tablet. Both rely on
// outside modules that are not provided on this platform, so they report themselves unavailable
// with the product's texts. Messages go through dm::prompter().
#pragma once

#include "support/supportlib_export.h"

#include <string>

class QWidget;

// Converts a text typed in the wrong keyboard mode, in place. Texts of 129 or more CP949 bytes
// are left alone (false, no message); an empty text shows "한영 오타 변환할 내용이 없습니다.";
// otherwise the missing conversion module is reported. Returns true only when the text changed.
SUPPORTLIB_EXPORT bool CfxDoHanEngConv(std::string& text, QWidget* window);

// True when the handwriting module is loaded: never on this platform.
SUPPORTLIB_EXPORT bool CfxPenEditAvailable();
// Shows or hides the handwriting tablet; false (nothing happens) without the module.
SUPPORTLIB_EXPORT bool CfxShowRecTablet(QWidget* window, bool show, int flag);
