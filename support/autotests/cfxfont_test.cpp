// SPDX-License-Identifier: MIT
#include "support/cfxfont.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testsupport/qtapp.h"

TEST(CfxFont, RegistryFontToQtAndBack) {
    dm::test::qtApp();
    CfxLogFont lf;
    lf.height = -16;
    lf.weight = 700;
    lf.italic = 1;
    lf.strikeOut = 1;
    lf.faceName = "NanumGothic";
    QFont font = CfxLogFontToQFont(lf);
    // 16 pixels at 96 dpi are 12 points: what the font dialog shows and the rich text stores.
    EXPECT_EQ(font.pointSizeF(), 12.0);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(font.italic());
    EXPECT_FALSE(font.underline());
    EXPECT_EQ(font.family(), "NanumGothic");
    EXPECT_EQ(CfxLogFontFromQFont(font, lf), lf);

    QFont points("NanumGothic");
    points.setPointSize(12);
    CfxLogFont fromPoints = CfxLogFontFromQFont(points);
    EXPECT_EQ(fromPoints.height, -16); // 12 points at 96 dpi
    EXPECT_EQ(fromPoints.charSet, 129);

    // Heights that are no whole number of points come back to the same pixels.
    for (int height : {-13, -11, 13, -1}) {
        lf.height = height;
        EXPECT_EQ(CfxLogFontFromQFont(CfxLogFontToQFont(lf), lf).height, -std::abs(height)) << height;
    }
}
