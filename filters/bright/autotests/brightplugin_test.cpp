// SPDX-License-Identifier: MIT
// The plug-in's dialog reached through the filter host, as the background tools reach it.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "filters/bright/brightcontrast.h"
#include "filters/host/filterhost.h"
#include "testsupport/answerdialog.h"
#include "testsupport/qtapp.h"

namespace {

// Once the dialog is up: sets the sliders and presses the button captioned `button`.
void answerDialog(int brightness, int contrast, const char* button) {
    dm::test::answerDialog(
        [=](QWidget& dialog) {
            dialog.findChild<QSlider*>("Brightness")->setValue(brightness);
            dialog.findChild<QSlider*>("Contrast")->setValue(contrast);
        },
        button);
}

TEST(BrightPlugin, DialogHandsOutTheChosenParameters) {
    dm::test::qtApp();
    CVelImageFilter host(BRIGHTFILTER_DIR);
    const int index = host.FilterIDToIndex(17);
    ASSERT_GE(index, 0);
    ASSERT_STREQ(host.GetFilterName(index), "BrCo");

    answerDialog(20, 50, "확인");
    auto* param = static_cast<dm::bright::Params*>(host.ShowConfigDialog(index, nullptr, nullptr)); // on the sample
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->brightness, 20);
    EXPECT_EQ(param->contrast, 50);
    HVLDIB grey = VLCreateDIB(3, 3, 24);
    std::fill_n(VLGetBits(grey), VLGetPitch(grey) * 3, 100);
    EXPECT_TRUE(host.ApplyFilter(index, grey, param, nullptr));
    EXPECT_EQ(VLGetBits(grey)[4], 120);
    host.ReleaseFilterParam(index, param);

    answerDialog(-30, 0, "취소");
    EXPECT_EQ(host.ShowConfigDialog(index, nullptr, grey), nullptr);
    VLDestroyDIB(grey);
}

} // namespace
