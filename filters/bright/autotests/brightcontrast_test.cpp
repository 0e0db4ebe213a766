// SPDX-License-Identifier: MIT
#include "filters/bright/brightcontrast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using dm::bright::applyBrightnessContrast;
using dm::bright::Params;

struct DibDeleter {
    void operator()(VLDib* d) const { VLDestroyDIB(d); }
};
using Dib = std::unique_ptr<VLDib, DibDeleter>;

Dib uniform(int width, int height, uint8_t value, int bitCount = 24) {
    Dib d(VLCreateDIB(width, height, bitCount));
    std::fill_n(VLGetBits(d.get()), size_t(VLGetPitch(d.get())) * size_t(height), value);
    return d;
}

// Byte `channel` of pixel (x, y), y counted from the top.
uint8_t& at(HVLDIB d, int x, int y, int channel = 0) {
    return VLGetBits(d)[size_t(VLGetHeight(d) - 1 - y) * size_t(VLGetPitch(d)) + size_t(x) * 3 + size_t(channel)];
}

TEST(BrightContrast, UniformGreyAndNeutralParameters) {
    struct Case {
        uint8_t grey;
        Params params;
        uint8_t expected;
    };
    const Case cases[] = {
        {100, {0, 0}, 100},   // nothing changes
        {100, {20, 50}, 120}, // the mean is then 120, so contrast changes nothing
        {100, {10, 10}, 110}, // the defaults on a flat picture
        {250, {20, 0}, 255},  // clipped at the top
        {10, {-20, 0}, 0},    // and at the bottom
        {0, {0, -50}, 0},     // a black picture (mean 0) stays black whatever the contrast
        {0, {0, 90}, 0},
    };
    for (const Case& c : cases) {
        Dib d = uniform(7, 5, c.grey);
        ASSERT_TRUE(applyBrightnessContrast(d.get(), c.params, nullptr));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(at(d.get(), x, y, ch), c.expected)
                        << int(c.grey) << " " << c.params.brightness << "/" << c.params.contrast;
    }
}

TEST(BrightContrast, ZeroParametersKeepEveryByteOfAMixedPicture) {
    Dib d(VLCreateDIB(13, 9, 24));
    const size_t size = size_t(VLGetPitch(d.get())) * 9;
    for (size_t i = 0; i < size; ++i)
        VLGetBits(d.get())[i] = uint8_t(i * 37);
    const std::vector<uint8_t> before(VLGetBits(d.get()), VLGetBits(d.get()) + size);
    ASSERT_TRUE(applyBrightnessContrast(d.get(), {0, 0}, nullptr));
    EXPECT_EQ(std::vector<uint8_t>(VLGetBits(d.get()), VLGetBits(d.get()) + size), before) << "padding included";
}

// A picture of 4x3 whose sampled bytes (blue of pixel 0 in row 0; rows 3 apart, pixels 4 apart)
// are all 100, and one other byte is `probe`: the mean is 100 exactly.
Dib meanHundred(uint8_t probe) {
    Dib d = uniform(4, 3, 100);
    at(d.get(), 2, 1, 1) = probe;
    return d;
}

TEST(BrightContrast, ContrastAroundTheMean) {
    struct Case {
        uint8_t probe;
        int contrast;
        uint8_t expected;
    };
    const Case cases[] = {
        {200, 50, 250},   // 200 + 100*50/100
        {200, 96, 255},   // 296, clipped
        {50, 50, 25},     // 50 + (-50)*50/100
        {101, 50, 101},   // 101 + 1*50/100: the division truncates toward zero
        {99, 50, 99},     // 99 + (-1)*50/100 = 99 - 0
        {200, -200, 100}, // contrast raised to -100: flat at the mean
        {0, -200, 100},
    };
    for (const Case& c : cases) {
        Dib d = meanHundred(c.probe);
        ASSERT_TRUE(applyBrightnessContrast(d.get(), {0, c.contrast}, nullptr));
        EXPECT_EQ(at(d.get(), 2, 1, 1), c.expected) << int(c.probe) << " contrast " << c.contrast;
        EXPECT_EQ(at(d.get(), 0, 0, 0), 100) << "the mean itself never moves";
    }
}

TEST(BrightContrast, ContrastBelowMinusTheMeanFlattensTheArea) {
    // Mean 80: every byte ends at 80, whatever it was.
    Dib d = uniform(8, 6, 80);
    at(d.get(), 1, 1, 2) = 255;
    at(d.get(), 5, 4, 0) = 3;
    ASSERT_TRUE(applyBrightnessContrast(d.get(), {0, -200}, nullptr));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_EQ(at(d.get(), x, y, ch), 80);
}

TEST(BrightContrast, TheMeanIsSampledFromTheBrightenedArea) {
    // Samples in a 5x4 area at (0,0): rows 0 and 3, pixels 0 and 4 -> 4 samples of blue.
    Dib d = uniform(5, 4, 40);
    at(d.get(), 4, 3, 0) = 200; // a sample: mean (40+40+40+200)/4 = 80, then +10 brightness = 90
    at(d.get(), 1, 1, 0) = 200; // not a sample
    ASSERT_TRUE(applyBrightnessContrast(d.get(), {10, 90}, nullptr));
    // 50 + (50-90)*90/90 = 10; 210 + 120*90/90 = 330 -> 255.
    EXPECT_EQ(at(d.get(), 2, 2, 0), 10);
    EXPECT_EQ(at(d.get(), 1, 1, 0), 255);
}

TEST(BrightContrast, RectangleIsClippedToThePicture) {
    struct Case {
        VLRect rect;
        int left, top, right, bottom; // the changed area
    };
    const Case cases[] = {
        {{2, 1, 100, 100}, 2, 1, 6, 4}, {{-5, -1, 3, 2}, 0, 0, 3, 2},
        {{3, 3, 3, 4}, 0, 0, 0, 0}, // empty: nothing changes
        {{5, 2, 1, 3}, 0, 0, 0, 0}, // right before left
        {{7, 0, 9, 4}, 0, 0, 0, 0}, // wholly outside
    };
    for (const Case& c : cases) {
        Dib d = uniform(6, 4, 100);
        ASSERT_TRUE(applyBrightnessContrast(d.get(), {20, 0}, &c.rect));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                ASSERT_EQ(at(d.get(), x, y, 1), inside ? 120 : 100)
                    << "rect " << c.rect.left << "," << c.rect.top << " pixel " << x << "," << y;
            }
    }
}

TEST(BrightContrast, OnlyTwentyFourBitImagesAreTaken) {
    for (int bits : {8, 32}) {
        Dib d = uniform(4, 4, 100, bits);
        EXPECT_FALSE(applyBrightnessContrast(d.get(), {20, 50}, nullptr));
        EXPECT_EQ(VLGetBits(d.get())[0], 100) << bits << "-bit picture untouched";
    }
    EXPECT_FALSE(applyBrightnessContrast(nullptr, {}, nullptr));
}

TEST(BrightContrast, ExtremeParametersClampInsteadOfWrapping) {
    Dib d = meanHundred(200);
    ASSERT_TRUE(applyBrightnessContrast(d.get(), {INT32_MAX, INT32_MAX}, nullptr));
    EXPECT_EQ(at(d.get(), 0, 0, 0), 255);
    Dib e = meanHundred(200);
    ASSERT_TRUE(applyBrightnessContrast(e.get(), {0, INT32_MAX}, nullptr));
    EXPECT_EQ(at(e.get(), 2, 1, 1), 255);
    EXPECT_EQ(at(e.get(), 1, 1, 1), 100);
    Dib f = meanHundred(200);
    ASSERT_TRUE(applyBrightnessContrast(f.get(), {INT32_MIN, INT32_MIN}, nullptr));
    EXPECT_EQ(at(f.get(), 2, 1, 1), 0);
}

} // namespace

namespace {

// The filter step by step as users know it (brightness into the picture, the mean of the
// samples, then contrast), byte by byte: the oracle for the table-driven pass over large areas.
void reference(HVLDIB d, Params params, VLRect area) {
    auto byteAt = [&](int x, int y) -> uint8_t& { return at(d, x / 3, y, x % 3); };
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = 3 * area.left; x < 3 * area.right; ++x)
            byteAt(x, y) = uint8_t(std::clamp(byteAt(x, y) + params.brightness, 0, 255));
    int sum = 0, count = 0;
    for (int y = area.top; y < area.bottom; y += 3)
        for (int x = 3 * area.left; x < 3 * area.right; x += 12)
            sum += byteAt(x, y), ++count;
    int mean = sum / count, contrast = params.contrast;
    if (contrast < -mean) contrast = -mean;
    if (mean == 0) mean = 1;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = 3 * area.left; x < 3 * area.right; ++x) {
            const int v = byteAt(x, y);
            byteAt(x, y) = uint8_t(std::clamp(v + (v - mean) * contrast / mean, 0, 255));
        }
}

TEST(BrightContrast, LargeAreasMatchTheStepByStepFilter) {
    // 400x300 pixels: areas beyond 256 KB take the two-bytes-per-look-up pass; an odd width
    // leaves a tail in every row.
    const VLRect areas[] = {{0, 0, 400, 300}, {3, 1, 398, 299}};
    const Params params[] = {{20, 50}, {-40, 96}, {100, -96}, {0, -30}};
    for (const VLRect& area : areas)
        for (const Params& p : params) {
            Dib fast(VLCreateDIB(400, 300, 24));
            uint32_t seed = 7;
            for (int i = 0; i < VLGetPitch(fast.get()) * 300; ++i) {
                seed = seed * 1103515245u + 12345u;
                VLGetBits(fast.get())[i] = uint8_t(seed >> 24);
            }
            Dib slow(VLDuplicate(fast.get()));
            ASSERT_TRUE(applyBrightnessContrast(fast.get(), p, &area));
            reference(slow.get(), p, area);
            ASSERT_EQ(0,
                      std::memcmp(VLGetBits(fast.get()), VLGetBits(slow.get()), size_t(VLGetPitch(fast.get())) * 300))
                << p.brightness << "/" << p.contrast << " area from " << area.left;
        }
}

} // namespace
