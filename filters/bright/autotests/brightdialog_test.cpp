// SPDX-License-Identifier: MIT
#include "filters/bright/brightdialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>

#include "testsupport/qtapp.h"

namespace {

using dm::bright::BrightContrastDialog;

QString label(const QDialog& d, const char* name) {
    return d.findChild<QLabel*>(name)->text();
}

// An 8x6 picture, flat grey at 100, checks the slider ranges and labels, and that the "after"
// preview follows settled slider values.
TEST(BrightDialog, SettledSlidersRebuildTheAfterPicture) {
    dm::test::qtApp();
    HVLDIB grey = VLCreateDIB(8, 6, 24);
    std::fill_n(VLGetBits(grey), VLGetPitch(grey) * 6, 100);
    BrightContrastDialog dialog(grey, nullptr);
    dialog.resize(500, 400);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("미리보기 - 밝기/대비"));
    EXPECT_EQ(dialog.brightnessSlider()->minimum(), -128);
    EXPECT_EQ(dialog.brightnessSlider()->maximum(), 128);
    EXPECT_EQ(dialog.contrastSlider()->minimum(), -96);
    EXPECT_EQ(dialog.contrastSlider()->maximum(), 96);
    EXPECT_EQ(label(dialog, "BrightnessValue"), "0");
    EXPECT_EQ(dialog.afterArea()->rendered().pixel(3, 3), qRgb(100, 100, 100));

    // A key press moves the slider without tracking: the values are taken at once.
    dialog.brightnessSlider()->setValue(20);
    EXPECT_EQ(label(dialog, "BrightnessValue"), "20");
    EXPECT_EQ(dialog.afterArea()->rendered().pixel(3, 3), qRgb(120, 120, 120));

    // While the handle is dragged nothing changes; its release takes the value.
    dialog.contrastSlider()->setSliderDown(true);
    dialog.contrastSlider()->setValue(50);
    EXPECT_EQ(label(dialog, "ContrastValue"), "0");
    dialog.contrastSlider()->setSliderDown(false);
    EXPECT_EQ(label(dialog, "ContrastValue"), "50");
    EXPECT_EQ(dialog.params().brightness, 20);
    EXPECT_EQ(dialog.params().contrast, 50);

    dialog.brightnessSlider()->setValue(-100);
    // 100-100 = 0 gives mean 0, so contrast 50 works against 1 and 0+(0-1)*50/1 = -50 clamps to 0.
    EXPECT_EQ(dialog.afterArea()->rendered().pixel(3, 3), qRgb(0, 0, 0)) << "0 after brightness -100: flat black";
    // The preview's filtering must leave the caller's DIB bytes as they were.
    EXPECT_EQ(VLGetBits(grey)[0], 100) << "the caller's picture is never changed";
    EXPECT_EQ(dialog.findChild<dm::bright::PreviewArea*>("Before")->rendered().pixel(3, 3), qRgb(100, 100, 100));
    VLDestroyDIB(grey);
}

} // namespace
