// SPDX-License-Identifier: MIT
// Custom faces: our faces as bitmaps and back, the bitmaps Windows desktops send in every pixel
// format, and bitmaps whose declared sizes do not fit their blocks.
#include "chat/face.h"

#include "platform/le.h"

#include <gtest/gtest.h>

#include <functional>

using namespace dm;
using namespace dm::chat;

namespace {

struct DibSpec {
    int width = 4, height = 4; // negative: top-down
    int bitCount = 32;
    uint32_t compression = 0;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    std::vector<uint32_t> masks;    // bit fields after the header
    uint32_t sizeImage = 0;
    std::function<uint32_t(int x, int y)> pixel = [](int, int) { return 0u; }; // raw value, y from the top
};

// Builds a 40-byte bitmap info header, then any bit-field masks, then the palette, then the rows.
// The stride rounds each row up to whole 4-byte words: 4 pixels at 1 bit is (4+31)/32*4 = 4 bytes,
// and at 24 bits it is (96+31)/32*4 = 12 bytes.
std::string makeDib(const DibSpec& s) {
    std::string out(40, '\0');
    const int rows = std::abs(s.height);
    const size_t stride = (size_t(s.width) * s.bitCount + 31) / 32 * 4;
    le::putU32(out.data(), 40);
    le::putI32(out.data() + 4, s.width);
    le::putI32(out.data() + 8, s.height);
    le::putU16(out.data() + 12, 1);
    le::putU16(out.data() + 14, uint16_t(s.bitCount));
    le::putU32(out.data() + 16, s.compression);
    // The image size defaults to stride times rows unless the spec sets one; offset 32 receives
    // the palette count.
    le::putU32(out.data() + 20, s.sizeImage ? s.sizeImage : uint32_t(stride * rows));
    le::putU32(out.data() + 32, uint32_t(s.palette.size()));
    for (uint32_t m : s.masks) le::appendU32(out, m);
    for (uint32_t c : s.palette) le::appendU32(out, c);
    for (int stored = 0; stored < rows; ++stored) {
        // With a positive height, rows are stored bottom-up, so the first stored row is y =
        // rows-1. With a negative height, y = 0 comes first.
        const int y = s.height > 0 ? rows - 1 - stored : stored;
        std::string row(stride, '\0');
        for (int x = 0; x < s.width; ++x) {
            const uint32_t v = s.pixel(x, y);
            auto* r = reinterpret_cast<uint8_t*>(row.data());
            switch (s.bitCount) {
            // At 1 bit, the leftmost pixel takes the most significant bit; at 4 bits, even x takes
            // the high nibble.
            case 1: r[x / 8] |= uint8_t((v & 1) << (7 - x % 8)); break;
            case 4: r[x / 2] |= uint8_t((v & 0xF) << (x % 2 ? 0 : 4)); break;
            case 8: r[x] = uint8_t(v); break;
            case 16: le::putU16(r + 2 * x, uint16_t(v)); break;
            case 24: r[3 * x] = uint8_t(v), r[3 * x + 1] = uint8_t(v >> 8), r[3 * x + 2] = uint8_t(v >> 16); break;
            default: le::putU32(r + 4 * x, v);
            }
        }
        out += row;
    }
    return out;
}

// A 1-bit mask: transparent in the left column only.
std::string leftColumnMask(int width, int height) {
    DibSpec m;
    m.width = width;
    m.height = height;
    m.bitCount = 1;
    m.palette = {0x000000, 0xFFFFFF};
    // Palette index 1 (set bit) only at x = 0.
    m.pixel = [](int x, int) { return x == 0 ? 1u : 0u; };
    return makeDib(m);
}

} // namespace

TEST(ChatFace, OurFaceTravelsAndComesBack) {
    // The left 8 columns are fully transparent zeros, and the rest are opaque with a gradient. The
    // colour block is a 40-byte header plus 32*32*4 bytes. The mask is a 40-byte header, an 8-byte
    // two-entry palette and 32 rows of 4 bytes. A face 65 pixels wide encodes to nothing.
    FacePixels pixels{32, 32, {}};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            pixels.argb.push_back(x < 8 ? 0 : 0xFF000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x40);
    const FaceImage image = encodeFace(pixels);
    EXPECT_EQ(image.colour.size(), 40 + 32 * 32 * 4u);
    EXPECT_EQ(image.mask.size(), 40 + 8 + 32 * 4u);
    const std::optional<FacePixels> back = decodeFace(image);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, pixels);
    EXPECT_TRUE(encodeFace(FacePixels{65, 1, std::vector<uint32_t>(65)}).empty());
}

TEST(ChatFace, WindowsBitmapsOfEveryPixelFormat) {
    // The pixel at (1, 2) of a 4×4 face is orange (0xFF8000) in each format; the mask makes the
    // left column transparent.
    const auto orangeAt = [](uint32_t orange, uint32_t other) {
        return [=](int x, int y) { return x == 1 && y == 2 ? orange : other; };
    };
    struct Case {
        const char* what;
        DibSpec colour;
    } cases[] = {
        {"1 bit", {4, 4, 1, 0, {0x000000, 0xFF8000}, {}, 0, orangeAt(1, 0)}},
        {"4 bits", {4, 4, 4, 0, {0, 0, 0, 0, 0, 0xFF8000}, {}, 0, orangeAt(5, 0)}},
        {"8 bits top-down", {4, -4, 8, 0, {0x111111, 0xFF8000}, {}, 0, orangeAt(1, 0)}},
        {"16 bits 5-5-5", {4, 4, 16, 0, {}, {}, 0, orangeAt(0x7E00, 0)}},
        {"16 bits 5-6-5 fields", {4, 4, 16, 3, {}, {0xF800, 0x07E0, 0x001F}, 0, orangeAt(0xFC00, 0)}},
        {"24 bits", {4, 4, 24, 0, {}, {}, 0, orangeAt(0xFF8000, 0x123456)}},
        {"32 bits without alpha", {4, 4, 32, 0, {}, {}, 0, orangeAt(0x00FF8000, 0)}},
    };
    for (const Case& c : cases) {
        const FaceImage image{leftColumnMask(4, 4), makeDib(c.colour)};
        const std::optional<FacePixels> face = decodeFace(image);
        ASSERT_TRUE(face) << c.what;
        ASSERT_EQ(face->argb.size(), 16u);
        // Pixels are row-major from the top, so (1, 2) sits at index y*width + x = 2*4 + 1.
        const uint32_t p = face->argb[2 * 4 + 1];
        EXPECT_EQ(p >> 24, 0xFFu) << c.what;
        EXPECT_NEAR(double((p >> 16) & 0xFF), 0xFF, 4) << c.what;
        EXPECT_NEAR(double((p >> 8) & 0xFF), 0x80, 6) << c.what;
        EXPECT_EQ(p & 0xFF, 0u) << c.what;
        EXPECT_EQ(face->argb[2 * 4 + 0], 0u) << c.what << ": the mask's set bit is transparent";
    }
}

TEST(ChatFace, ColoursWithAlphaIgnoreTheMask) {
    DibSpec colour;
    // With non-zero alpha in 32-bit pixels, x = 0 keeps 0x80102030 unchanged although the mask
    // marks that column transparent.
    colour.pixel = [](int x, int) { return x == 3 ? 0x00000000u : 0x80102030u; };
    const std::optional<FacePixels> face = decodeFace({leftColumnMask(4, 4), makeDib(colour)});
    ASSERT_TRUE(face);
    EXPECT_EQ(face->argb[0], 0x80102030u);
    EXPECT_EQ(face->argb[3], 0u);
}

TEST(ChatFace, BlackAndWhiteIconInOneMask) {
    DibSpec mask;
    mask.width = 8;
    mask.height = 16; // AND rows 0..7 above XOR rows 8..15
    mask.bitCount = 1;
    mask.palette = {0, 0xFFFFFF};
    mask.pixel = [](int x, int y) { return y < 8 ? (x == 0 ? 1u : 0u) : (x == 2 ? 1u : 0u); };
    // A mask with no colour block: the height halves to 8. Pixel 0 has its AND bit set and is
    // transparent, pixel 1 has neither bit and is opaque black, and pixel 2 has its XOR bit set
    // and is white.
    const std::optional<FacePixels> face = decodeFace({makeDib(mask), ""});
    ASSERT_TRUE(face);
    EXPECT_EQ(face->height, 8);
    EXPECT_EQ(face->argb[0], 0u);
    EXPECT_EQ(face->argb[1], 0xFF000000u);
    EXPECT_EQ(face->argb[2], 0xFFFFFFFFu);
}

TEST(ChatFace, BitmapsThatDoNotFitTheirBlockAreRefused) {
    const std::string good = makeDib(DibSpec{});
    const std::string mask = leftColumnMask(4, 4);
    ASSERT_TRUE(decodeFace({mask, good}));
    // Each case overwrites one little-endian 32-bit header field of an otherwise valid 4x4 32-bit
    // bitmap, and decodeFace must refuse it and give a reason.
    const auto with = [&](size_t offset, uint32_t value) {
        std::string d = good;
        le::putU32(d.data() + offset, value);
        return d;
    };
    DibSpec palette8;
    palette8.bitCount = 8;
    // 300 entries exceed the 256 that 8 bits can index.
    palette8.palette.assign(300, 0);
    struct Case {
        const char* what;
        std::string colour;
    } cases[] = {
        {"header cut short", good.substr(0, 30)},
        {"unknown header size", with(0, 41)},
        {"header larger than the block", with(0, 124).substr(0, 100)},
        {"width 0", with(4, 0)},
        {"width beyond a face", with(4, 65)},
        {"height of the most negative number", with(8, 0x80000000)},
        {"two planes", with(12, 0x00200002)},
        {"7 bits", with(12, 0x00070001)},
        {"run-length compressed", with(16, 1)},
        {"colour table longer than 8 bits allow", makeDib(palette8)},
        {"rows cut short by a byte", good.substr(0, good.size() - 1)},
        {"declared image size beyond the block", with(20, 65)},
        {"palette count that would reach past the block", with(32, 0xFFFFFFFF)},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(decodeFace({mask, c.colour}, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // The mask is 4x3 while the colours are 4x4.
    EXPECT_FALSE(decodeFace({leftColumnMask(4, 3), good})) << "mask and colours differ in size";
    EXPECT_FALSE(decodeFace({"", good})) << "no mask";
}
