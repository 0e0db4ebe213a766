// SPDX-License-Identifier: MIT
// The registry's LOGFONT values as a Qt font and back. Heights are pixels at the 96 dpi of a
// Windows desktop (a negative height is the character height, a positive one the cell height).
#pragma once

#include <QFont>

#include "support/cfxreg.h"
#include "support/supportui_export.h"

SUPPORTUI_EXPORT QFont CfxLogFontToQFont(const CfxLogFont& logFont);
// Keeps the character set and the LOGFONT fields Qt has no notion of from `base`.
SUPPORTUI_EXPORT CfxLogFont CfxLogFontFromQFont(const QFont& font, const CfxLogFont& base = CfxLogFont{});
