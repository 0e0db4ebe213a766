// SPDX-License-Identifier: MIT
#include "filters/backimage/radozade.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>

#include "filters/dib/vlimgman.h"
#include "testsupport/answerdialog.h"
#include "testsupport/qtapp.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Blue, green, red of pixel (x, y) of a BMP file as vlimgman reads it (y from the top).
struct Pixel {
    int b, g, r;
};
// Row y counted from the top is stored at row height-1-y because the DIB keeps its rows bottom-up;
// with height 10 and y = 2 the bytes come from stored row 7, at 3 bytes per pixel into that row's
// pitch. The DIB is destroyed before returning, so the caller only gets the copied bytes.
Pixel pixelOf(const fs::path& file, int x, int y, int* width = nullptr, int* height = nullptr) {
    HVLDIB d = VLLoadFromFile(file.c_str());
    EXPECT_NE(d, nullptr) << file;
    // A failed load is recorded but the test goes on; the -1 channels then fail every later
    // comparison against a real byte.
    if (!d) return {-1, -1, -1};
    EXPECT_EQ(VLGetBitCount(d), 24);
    if (width) *width = VLGetWidth(d);
    if (height) *height = VLGetHeight(d);
    const uint8_t* p = VLGetBits(d) + size_t(VLGetHeight(d) - 1 - y) * size_t(VLGetPitch(d)) + size_t(x) * 3;
    Pixel out{p[0], p[1], p[2]};
    VLDestroyDIB(d);
    return out;
}

// An ASSERT inside a void helper only leaves the helper, so a failed save still lets the calling
// test continue.
void writeGrey(const fs::path& file, int value, QSize size = {16, 8}) {
    QImage grey(size, QImage::Format_RGB32);
    grey.fill(QColor(value, value, value));
    ASSERT_TRUE(grey.save(QString::fromStdString(file.string()), "BMP"));
}

// The top-left 10x5 quarter is red and the rest is blue, so orientation shows at (2, 2) and (15,
// 8). The bounds 230 and 25 leave room for JPEG loss at quality 95.
TEST(Radozade, PicturesAreReadThroughQtAndSavedAs24BitBmp) {
    dm::test::qtApp();
    dm::test::TempDir dir;
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(QColor(0, 0, 255));
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 5; ++y)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    ASSERT_TRUE(picture.save(QString::fromStdString((dir / "photo.jpg").string()), "JPEG", 95));
    ASSERT_TRUE(picture.save(QString::fromStdString((dir / "plain.bmp").string()), "BMP"));

    // Both the JPEG and the BMP go through VlLoadRap and VlSaveRap, and each must come out as a
    // 24-bit 20x10 BMP.
    for (const char* name : {"photo.jpg", "plain.bmp"}) {
        HVLRAP loaded = VlLoadRap((dir / name).c_str());
        ASSERT_NE(loaded, nullptr) << name;
        const fs::path out = dir / (std::string(name) + ".bmp");
        ASSERT_TRUE(VlSaveRap(out.c_str(), loaded));
        VlFreeRap(loaded);
        int width = 0, height = 0;
        const Pixel topLeft = pixelOf(out, 2, 2, &width, &height);
        EXPECT_EQ(width, 20);
        EXPECT_EQ(height, 10);
        EXPECT_GT(topLeft.r, 230) << name << ": the red corner is at the top";
        EXPECT_LT(topLeft.b, 25) << name;
        EXPECT_GT(pixelOf(out, 15, 8).b, 230) << name;
    }

    // A text file named .jpg, a missing file and a null path all give a null handle. Saving a null
    // handle returns 0 before any file is created.
    std::ofstream(dir / "notes.jpg") << "not a picture";
    EXPECT_EQ(VlLoadRap((dir / "notes.jpg").c_str()), nullptr);
    EXPECT_EQ(VlLoadRap((dir / "absent.bmp").c_str()), nullptr);
    EXPECT_EQ(VlLoadRap(nullptr), nullptr);
    EXPECT_EQ(VlSaveRap((dir / "x.bmp").c_str(), nullptr), 0);
    EXPECT_FALSE(fs::exists(dir / "x.bmp"));
}

TEST(Radozade, BrightnessToolRewritesThePictureOnlyOnOk) {
    dm::test::qtApp();
    dm::test::TempDir dir;
    fs::create_directory(dir / "Filter");
    // BRIGHTFILTER names the built plug-in file, copied into the folder VlFilterBRCO is given to
    // search.
    fs::copy_file(BRIGHTFILTER, dir / "Filter/brightfilter.flt");
    const fs::path picture = dir / "grey.bmp";
    writeGrey(picture, 100);
    const std::string folder = (dir / "Filter").string();

    dm::test::answerDialog([](QWidget& d) { d.findChild<QSlider*>("Brightness")->setValue(-40); }, "취소");
    EXPECT_EQ(VlFilterBRCO(nullptr, picture.c_str(), folder.c_str()), VL_FILTER_UNCHANGED);
    EXPECT_EQ(pixelOf(picture, 0, 0).g, 100);

    dm::test::answerDialog(
        [](QWidget& d) {
            d.findChild<QSlider*>("Brightness")->setValue(20);
            d.findChild<QSlider*>("Contrast")->setValue(50);
        },
        "확인");
    EXPECT_EQ(VlFilterBRCO(nullptr, picture.c_str(), folder.c_str()), VL_FILTER_CHANGED);
    // Brightness 20 makes the flat picture 120, so the mean is 120 and contrast adds
    // (120-120)*50/120 = 0.
    EXPECT_EQ(pixelOf(picture, 5, 3).g, 120);

    // The temporary folder itself holds no plug-in, because the .flt file sits in its Filter
    // subfolder.
    EXPECT_EQ(VlFilterBRCO(nullptr, picture.c_str(), dir.path().c_str()), VL_FILTER_NO_FILTER);
    EXPECT_EQ(VlFilterBRCO(nullptr, (dir / "absent.bmp").c_str(), folder.c_str()), VL_FILTER_BAD_PICTURE);
}

// Starting from 40x20: cancelling, or accepting the same size, returns 0. Width 10 with the ratio
// kept gives height 10*20/40 = 5.
TEST(Radozade, ResizeToolKeepsProportionsWhenAsked) {
    dm::test::qtApp();
    dm::test::TempDir dir;
    const fs::path picture = dir / "grey.bmp";
    writeGrey(picture, 90, {40, 20});

    dm::test::answerDialog([](QWidget& d) { d.findChild<QSpinBox*>("Width")->setValue(10); }, "취소");
    EXPECT_EQ(VlResizeImage(nullptr, picture.c_str()), 0);
    dm::test::answerDialog([](QWidget&) {}, "확인");
    EXPECT_EQ(VlResizeImage(nullptr, picture.c_str()), 0) << "the same size changes nothing";

    dm::test::answerDialog([](QWidget& d) { d.findChild<QSpinBox*>("Width")->setValue(10); }, "확인");
    ASSERT_NE(VlResizeImage(nullptr, picture.c_str()), 0);
    int width = 0, height = 0;
    // Smooth scaling of a flat grey keeps the value 90.
    EXPECT_EQ(pixelOf(picture, 1, 1, &width, &height).r, 90);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 5);

    dm::test::answerDialog(
        [](QWidget& d) {
            // The box is unchecked first. Otherwise height 30 on the now 10x5 picture would drag
            // the width to 60.
            d.findChild<QCheckBox*>("KeepRatio")->setChecked(false);
            d.findChild<QSpinBox*>("Height")->setValue(30);
        },
        "확인");
    ASSERT_NE(VlResizeImage(nullptr, picture.c_str()), 0);
    pixelOf(picture, 0, 0, &width, &height);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 30);
    EXPECT_EQ(VlResizeImage(nullptr, (dir / "absent.bmp").c_str()), 0);
}

} // namespace
