// SPDX-License-Identifier: MIT
#include "filters/dib/vlimgman.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/le.h"
#include "testsupport/tempdir.h"

namespace {

using dm::vl::BmpStatus;

// Lets unique_ptr release images through VLDestroyDIB.
struct DibDeleter {
    void operator()(VLDib* d) const { VLDestroyDIB(d); }
};
using Dib = std::unique_ptr<VLDib, DibDeleter>;

// A 3x2 24-bit picture whose top-left pixel is (b,g,r) = (1,2,3) and every other byte counts up.
Dib smallPicture() {
    // The pitch is 12: 9 bytes rounded up to a multiple of 4. The first stored row holds 1 to 9,
    // the second 11 to 19, and each row's last three padding bytes keep what creation left.
    Dib d(VLCreateDIB(3, 2, 24));
    uint8_t* bits = VLGetBits(d.get());
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 9; ++i)
            bits[row * VLGetPitch(d.get()) + i] = uint8_t(10 * row + i + 1);
    return d;
}

// Writes only the fields the reader checks. These are the signature, the pixel offset at 10, the
// info size 40, width, height, planes, bits, compression and colours used at 46. The file size and
// image size stay 0.
std::vector<uint8_t> header(int32_t width, int32_t height, uint16_t bits, uint32_t compression = 0,
                            uint32_t colours = 0, uint32_t offset = 54) {
    std::vector<uint8_t> f(54);
    f[0] = 'B', f[1] = 'M';
    dm::le::putU32(&f[10], offset);
    dm::le::putU32(&f[14], 40);
    dm::le::putI32(&f[18], width);
    dm::le::putI32(&f[22], height);
    dm::le::putU16(&f[26], 1);
    dm::le::putU16(&f[28], bits);
    dm::le::putU32(&f[30], compression);
    dm::le::putU32(&f[46], colours);
    return f;
}

// 54 header bytes plus 2 rows of 12 give 78 bytes. Byte 54 holds 1 because the first stored row is
// written first, unreordered.
TEST(Bmp, WrittenFileReadsBackAsStoredBottomUp) {
    Dib d = smallPicture();
    const std::vector<uint8_t> file = dm::vl::writeBmp(d.get());
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    EXPECT_EQ(dm::le::getU32(&file[2]), file.size());
    EXPECT_EQ(dm::le::getU32(&file[10]), 54u);
    EXPECT_EQ(file[54], 1); // first stored row first

    auto read = dm::vl::readBmp(file);
    ASSERT_EQ(read.status, BmpStatus::Ok);
    Dib back(read.image);
    EXPECT_EQ(VLGetWidth(back.get()), 3);
    EXPECT_EQ(VLGetHeight(back.get()), 2);
    EXPECT_EQ(VLGetBitCount(back.get()), 24);
    EXPECT_EQ(VLGetPitch(back.get()), 12);
    // 24 bytes is 2 rows times the pitch of 12, padding included.
    EXPECT_EQ(0, std::memcmp(VLGetBits(back.get()), VLGetBits(d.get()), 24));

    dm::test::TempDir dir;
    const std::string path = (dir / "p.bmp").string();
    ASSERT_TRUE(VLSaveToFile(d.get(), path.c_str()));
    Dib loaded(VLLoadFromFile(path.c_str()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(0, std::memcmp(VLGetBits(loaded.get()), VLGetBits(d.get()), 24));
    EXPECT_EQ(VLLoadFromFile((dir / "absent.bmp").string().c_str()), nullptr);
}

// The palette is 2 entries, 8 bytes, so the pixels start at 62. The row holds indices 1 and 0,
// padded to 4 bytes. writeBmp must record 2 colours used and reproduce palette and pixels byte for
// byte.
TEST(Bmp, PaletteAndPlainBitfieldsAreRead) {
    // 8-bit with two colours, one row of 2 pixels (pitch 4).
    std::vector<uint8_t> f = header(2, 1, 8, 0, 2, 54 + 8);
    f.insert(f.end(), {255, 0, 0, 0, 0, 0, 255, 0});
    f.insert(f.end(), {1, 0, 0, 0});
    auto read = dm::vl::readBmp(f);
    ASSERT_EQ(read.status, BmpStatus::Ok);
    Dib eight(read.image);
    EXPECT_EQ(VLGetBitCount(eight.get()), 8);
    const std::vector<uint8_t> written = dm::vl::writeBmp(eight.get());
    EXPECT_EQ(dm::le::getU32(&written[46]), 2u);
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 54, written.end()), std::vector<uint8_t>(f.begin() + 54, f.end()))
        << "palette and pixels kept as read";

    // 32-bit with the usual masks after a 40-byte header.
    std::vector<uint8_t> g = header(1, 1, 32, 3, 0, 54 + 12);
    // The three masks follow the 40-byte header at 54 to 65, hence the offset of 66.
    for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu}) {
        uint8_t m[4];
        dm::le::putU32(m, mask);
        g.insert(g.end(), m, m + 4);
    }
    g.insert(g.end(), {1, 2, 3, 0});
    read = dm::vl::readBmp(g);
    ASSERT_EQ(read.status, BmpStatus::Ok);
    Dib thirtyTwo(read.image);
    EXPECT_EQ(VLGetBits(thirtyTwo.get())[2], 3);

    // The first (red) mask becomes blue's, so the plain red, green, blue order no longer holds.
    dm::le::putU32(&g[54], 0x000000FF); // red and blue swapped: not the plain layout
    EXPECT_EQ(dm::vl::readBmp(g).status, BmpStatus::UnsupportedFormat);
}

TEST(Bmp, BadFilesAreRefusedWithTheirReason) {
    const std::vector<uint8_t> good = dm::vl::writeBmp(smallPicture().get());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        BmpStatus expected;
    };
    auto patched = [&](size_t at, std::vector<uint8_t> with) {
        std::vector<uint8_t> b = good;
        std::copy(with.begin(), with.end(), b.begin() + long(at));
        return b;
    };
    auto i32 = [](int32_t v) {
        std::vector<uint8_t> b(4);
        dm::le::putI32(b.data(), v);
        return b;
    };
    // Traced cases: height 3 needs 36 pixel bytes but only 24 follow offset 54. A width of
    // INT32_MAX fails the size limit. Colours-used 0 means 256 entries, 1024 bytes, in a 54-byte
    // file. A cut at 40 bytes still reads the header size but leaves 22 of the 36 bytes it needs.
    // Negative heights are tested before the dimensions, so even INT32_MIN reports TopDown.
    const std::vector<Case> cases = {
        {"empty", {}, BmpStatus::Truncated},
        {"file header cut", {good.begin(), good.begin() + 13}, BmpStatus::Truncated},
        {"info header cut", {good.begin(), good.begin() + 40}, BmpStatus::Truncated},
        {"no signature", patched(0, {'P', 'K'}), BmpStatus::NotBitmap},
        {"core header", patched(14, i32(12)), BmpStatus::UnsupportedHeader},
        {"header size huge", patched(14, i32(-1)), BmpStatus::UnsupportedHeader},
        {"negative height", patched(22, i32(-2)), BmpStatus::TopDown},
        {"most negative height", patched(22, i32(INT32_MIN)), BmpStatus::TopDown},
        {"zero width", patched(18, i32(0)), BmpStatus::BadDimensions},
        {"huge dimensions", patched(18, i32(INT32_MAX)), BmpStatus::BadDimensions},
        {"huge height", patched(22, i32(INT32_MAX)), BmpStatus::BadDimensions},
        {"rows beyond the data", patched(22, i32(3)), BmpStatus::PixelsMissing},
        {"offset beyond the file", patched(10, i32(1000)), BmpStatus::PixelsMissing},
        {"offset zero", patched(10, i32(0)), BmpStatus::PixelsMissing},
        {"offset inside the header", patched(10, i32(20)), BmpStatus::PixelsMissing},
        {"RLE", patched(30, i32(1)), BmpStatus::UnsupportedFormat},
        {"16 bits", patched(28, {16, 0}), BmpStatus::UnsupportedFormat},
        {"two planes", patched(26, {2, 0}), BmpStatus::UnsupportedFormat},
        {"pixels cut by one byte", {good.begin(), good.end() - 1}, BmpStatus::PixelsMissing},
        {"palette of 257", header(1, 1, 8, 0, 257), BmpStatus::BadPalette},
        {"palette cut short", header(1, 1, 8, 0, 0), BmpStatus::BadPalette},
    };
    // Any image a case returns against the expectation is freed, so a failing case does not leak.
    for (const Case& c : cases) {
        auto read = dm::vl::readBmp(c.bytes);
        EXPECT_EQ(read.status, c.expected) << c.what << ": " << dm::vl::bmpStatusText(read.status);
        EXPECT_EQ(read.image, nullptr) << c.what;
        VLDestroyDIB(read.image);
    }
}

TEST(Dib, CreationRefusesWhatCannotBeAnImage) {
    EXPECT_EQ(VLCreateDIB(0, 5, 24), nullptr);
    EXPECT_EQ(VLCreateDIB(5, -1, 24), nullptr);
    EXPECT_EQ(VLCreateDIB(5, 5, 16), nullptr);
    // 65536 by 65536 at 4 bytes is 16 GiB.
    EXPECT_EQ(VLCreateDIB(65536, 65536, 32), nullptr) << "beyond 1 GiB of pixels";
    EXPECT_EQ(VLGetBitCount(nullptr), 0);
    EXPECT_EQ(VLGetBits(nullptr), nullptr);
    EXPECT_EQ(VLDuplicate(nullptr), nullptr);

    Dib a = smallPicture();
    Dib b(VLDuplicate(a.get()));
    VLGetBits(b.get())[0] = 99;
    EXPECT_EQ(VLGetBits(a.get())[0], 1) << "the copy is independent";
    // 5 one-byte pixels round up to a pitch of 8.
    EXPECT_EQ(VLGetPitch(Dib(VLCreateDIB(5, 1, 8)).get()), 8);
}

} // namespace
