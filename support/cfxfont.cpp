// SPDX-License-Identifier: MIT
#include "support/cfxfont.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// LOGFONT heights count pixels of a Windows desktop at its standard 96 dpi.
constexpr double kLogFontDpi = 96.0;
} // namespace

QFont CfxLogFontToQFont(const CfxLogFont& lf) {
    QFont font;
    if (!lf.faceName.empty()) font.setFamily(QString::fromStdString(lf.faceName));
    // In points, so that text typed with it carries its size into the memo's rich text (which
    // counts half points) and the font dialog shows the size a Windows desktop shows.
    if (lf.height != 0) font.setPointSizeF(std::max(1, std::abs(lf.height)) * 72.0 / kLogFontDpi);
    font.setWeight(QFont::Weight(std::clamp(lf.weight == 0 ? 400 : lf.weight, 100, 900)));
    font.setItalic(lf.italic != 0);
    font.setUnderline(lf.underline != 0);
    font.setStrikeOut(lf.strikeOut != 0);
    return font;
}

CfxLogFont CfxLogFontFromQFont(const QFont& font, const CfxLogFont& base) {
    CfxLogFont lf = base;
    lf.faceName = font.family().toStdString();
    if (font.pixelSize() > 0)
        lf.height = -font.pixelSize();
    else if (font.pointSizeF() > 0)
        lf.height = -int(std::lround(font.pointSizeF() * kLogFontDpi / 72.0));
    lf.weight = font.weight();
    lf.italic = font.italic() ? 1 : 0;
    lf.underline = font.underline() ? 1 : 0;
    lf.strikeOut = font.strikeOut() ? 1 : 0;
    return lf;
}
