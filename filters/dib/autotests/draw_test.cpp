// SPDX-License-Identifier: MIT
#include "filters/dib/vlimgman.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The target starts as 0x12345678 everywhere, so pixels left undrawn are recognisable. Rows are 4
// bytes per pixel, top row first.
struct Surface {
    std::vector<uint32_t> pixels;
    VLSurface s;
    Surface(int w, int h) : pixels(size_t(w * h), 0x12345678) {
        s = {reinterpret_cast<uint8_t*>(pixels.data()), w, h, w * 4};
    }
    uint32_t at(int x, int y) const { return pixels[size_t(y * s.width + x)]; }
};

// A 2x2 picture: top row black and white, bottom row red and blue (bytes blue, green, red).
HVLDIB quad() {
    // The top row is stored second, one pitch after the first stored row.
    HVLDIB d = VLCreateDIB(2, 2, 24);
    uint8_t* bottom = VLGetBits(d);
    uint8_t* top = bottom + VLGetPitch(d);
    const uint8_t topRow[6] = {0, 0, 0, 255, 255, 255};
    const uint8_t bottomRow[6] = {0, 0, 255, 255, 0, 0};
    std::copy(topRow, topRow + 6, top);
    std::copy(bottomRow, bottomRow + 6, bottom);
    return d;
}

// Each source pixel covers 2 by 2 targets. The alpha byte comes out 0xFF: black top-left, white
// top-right, red bottom-left, blue bottom-right.
TEST(Draw, StretchesWithRowsTheRightWayUp) {
    HVLDIB d = quad();
    Surface out(4, 4);
    VLRect r{0, 0, 4, 4};
    ASSERT_TRUE(VLDraw(&out.s, &r, d, VL_SRCCOPY));
    EXPECT_EQ(out.at(0, 0), 0xFF000000u);
    EXPECT_EQ(out.at(3, 1), 0xFFFFFFFFu);
    EXPECT_EQ(out.at(1, 3), 0xFFFF0000u);
    EXPECT_EQ(out.at(2, 2), 0xFF0000FFu);
    VLDestroyDIB(d);
}

TEST(Draw, ShrinkingAveragesAndClips) {
    HVLDIB d = quad();
    Surface out(2, 2);
    VLRect one{1, 1, 2, 2};
    ASSERT_TRUE(VLDraw(&out.s, &one, d, VL_SRCCOPY));
    // (0+255+255+0)/4, (0+255+0+0)/4, (0+255+0+255)/4, rounded.
    EXPECT_EQ(out.at(1, 1), 0xFF804080u);
    EXPECT_EQ(out.at(0, 0), 0x12345678u) << "outside the rectangle untouched";

    // A rectangle hanging over the top-left corner: only its visible quarter is drawn.
    Surface corner(2, 2);
    // The picture maps onto 4 by 4 from (-2, -2); only its bottom-right quarter, blue, lands on
    // the surface.
    VLRect over{-2, -2, 2, 2};
    ASSERT_TRUE(VLDraw(&corner.s, &over, d, VL_SRCCOPY));
    EXPECT_EQ(corner.at(0, 0), 0xFF0000FFu);
    EXPECT_EQ(corner.at(1, 1), 0xFF0000FFu);

    // A zero-width rectangle draws nothing yet reports success.
    VLRect empty{1, 1, 1, 5};
    EXPECT_TRUE(VLDraw(&out.s, &empty, d, VL_SRCCOPY));
    EXPECT_FALSE(VLDraw(&out.s, &one, d, 0x00EE0086)) << "SRCPAINT is not known";
    EXPECT_FALSE(VLDraw(&out.s, &one, nullptr, VL_SRCCOPY));
    VLDestroyDIB(d);
}

} // namespace
