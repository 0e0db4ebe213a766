// SPDX-License-Identifier: MIT
#include "shell/settingsui/desktopenvironment.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "testsupport/qtapp.h"
#include "testsupport/tempdir.h"

using namespace dm::settingsui;
namespace settings = dm::settings;

// Settings stored on a larger desktop come back inside this one: the bounds that loading checks
// are the running session's screen.
TEST(DesktopEnvironment, StoredSizesAndPositionsAreBoundByThisDesktopsScreen) {
    // The Qt application must exist before primaryScreen() is asked for, and its virtual geometry
    // is the bound that loading is expected to clamp to.
    dm::test::qtApp();
    const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
    dm::test::TempDir dir;
    dm::reg::Store store{dir / "registry"};
    settings::Settings wide;
    // Both sizes exceed the screen by 500 pixels, so loading must cut them back to exactly the
    // screen size: a 1280 by 1024 screen stores 1780 by 1524 and reads back 1280 by 1024.
    wide.initMemoWidth = screen.width() + 500;
    wide.initMemoHeight = screen.height() + 500;
    // 100 pixels past the right edge puts the bar off screen; Y is on screen yet is still expected
    // to come back as 0 together with X.
    wide.fontFormatBarPosX = screen.right() + 100;
    wide.fontFormatBarPosY = 40;
    wide.serverUse = true;
    ASSERT_TRUE(settings::save(store, wide));

    const settings::Settings s = settings::load(store, desktopEnvironment((dir / "DeskTop").string(), false));
    EXPECT_EQ(s.initMemoWidth, screen.width());
    EXPECT_EQ(s.initMemoHeight, screen.height());
    EXPECT_EQ(s.fontFormatBarPosX, 0) << "a tool bar off the screen comes back to its corner";
    EXPECT_EQ(s.fontFormatBarPosY, 0);
    EXPECT_FALSE(s.serverUse) << "without sockets the directory server stays off";
    EXPECT_FALSE(s.id.empty()) << "the ID defaults to the login name";
    EXPECT_EQ(s.addressBook1, (dir / "DeskTop").string()) << "a missing book folder falls back to the data folder";
}
