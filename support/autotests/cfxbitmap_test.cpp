// SPDX-License-Identifier: MIT
#include "support/cfxbitmap.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

// The picture is filled with one colour, so the top-left pixel makes that colour the transparent
// key; only the two pixels set afterwards count as painted.
TEST(CfxMaskedBitmap, TopLeftColourStaysUnpainted) {
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 255)); // key colour
    picture.setPixel(1, 1, qRgb(10, 20, 30));
    picture.setPixel(3, 2, qRgb(0, 0, 0));
    QImage mask;
    ASSERT_TRUE(CfxInitMaskFromBitmap(picture, mask));
    EXPECT_EQ(mask.size(), picture.size());
    EXPECT_EQ(mask.format(), QImage::Format_Mono);
    EXPECT_EQ(mask.pixelIndex(0, 0), 1);
    EXPECT_EQ(mask.pixelIndex(1, 1), 0);

    QImage target(10, 10, QImage::Format_RGB32);
    target.fill(qRgb(1, 2, 3));
    {
        QPainter painter(&target);
        ASSERT_TRUE(CfxDrawMaskedBitmap(painter, picture, mask, 5, 5, 4, 3));
    }
    // Drawn at 5,5, picture pixel 1,1 lands on target 6,6 and pixel 3,2 on 8,7, while the
    // key-coloured pixel 0,0 leaves the fill showing at 5,5.
    EXPECT_EQ(target.pixel(5, 5), qRgb(1, 2, 3));    // transparent: background stays
    EXPECT_EQ(target.pixel(6, 6), qRgb(10, 20, 30)); // painted
    EXPECT_EQ(target.pixel(8, 7), qRgb(0, 0, 0));
    EXPECT_EQ(target.pixel(4, 4), qRgb(1, 2, 3));    // outside

    QImage empty;
    EXPECT_FALSE(CfxInitMaskFromBitmap(empty, mask));
    EXPECT_TRUE(mask.isNull());
    QPainter painter(&target);
    // A 2x2 mask does not match the 4x3 picture, so drawing refuses and paints nothing.
    EXPECT_FALSE(CfxDrawMaskedBitmap(painter, picture, QImage(2, 2, QImage::Format_Mono), 0, 0, 4, 3));
}
