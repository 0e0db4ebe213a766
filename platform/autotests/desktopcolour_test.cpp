// SPDX-License-Identifier: MIT
#include "platform/desktopcolour.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using dm::Rgb;

// Only Color inside a [Containments][n][Wallpaper][...][General] group counts. The earlier applet
// Color=1,2,3 must be passed over, and the CRLF line ends must not stick to the last number.
TEST(DesktopColour, PlasmaWallpaperColourComesFromTheWallpaperGroupOnly) {
    const std::string applets =
        "[ActionPlugins][0]\nRightButton;NoModifier=org.kde.contextmenu\n\n"
        "[Containments][7][Applets][9][Configuration][General]\nColor=1,2,3\n\n" // an applet's, not the desktop's
        "[Containments][1][Wallpaper][org.kde.image][General]\r\nFillMode=6\r\nColor=2,60,136\r\nImage=file:///x.png\r\n";
    EXPECT_EQ(dm::plasmaWallpaperColour(applets), (Rgb{2, 60, 136}));

    struct Case { const char* colour; bool good; };
    // A valid colour has exactly three parts, each a number from 0 to 255, with spaces allowed
    // around it. Empty, signed, non-digit or out-of-range parts make the whole colour fail.
    const Case cases[] = {{"0,0,0", true}, {" 255 , 255 ,255", true}, {"256,0,0", false}, {"1,2", false},
                          {"1,2,3,4", false}, {"a,b,c", false}, {"-1,2,3", false}, {"", false}, {"1,,3", false}};
    for (const Case& c : cases) {
        const std::string text = std::string("[Containments][1][Wallpaper][org.kde.color][General]\nColor=") + c.colour;
        EXPECT_EQ(dm::plasmaWallpaperColour(text).has_value(), c.good) << c.colour;
    }
    EXPECT_FALSE(dm::plasmaWallpaperColour("Color=1,2,3\n")); // outside any group
}

// The accepted form is # plus six hex digits, optionally in single quotes as gsettings prints it,
// with a trailing newline allowed. A missing #, an unbalanced quote, a sign, or five or eight
// digits are refused.
TEST(DesktopColour, HexColourTakesTheGSettingsForm) {
    EXPECT_EQ(dm::hexColour("'#023c88'"), (Rgb{0x02, 0x3c, 0x88}));
    EXPECT_EQ(dm::hexColour("#FFFFFF\n"), (Rgb{255, 255, 255}));
    for (const char* bad : {"", "#", "023c88", "#023c8", "#023c8g", "'#023c88", "#+23c88", "#023c8800"})
        EXPECT_FALSE(dm::hexColour(bad)) << bad;
}

// The root window is read where no window or panel covers it.
TEST(DesktopColour, UncoveredPointAvoidsWindowsAndPanels) {
    using dm::ScreenPoint;
    using dm::ScreenRect;
    const struct {
        const char* what;
        std::vector<ScreenRect> windows;
        std::optional<ScreenPoint> point;
    } cases[] = {
        {"a bare desktop", {}, ScreenPoint{0, 0}},
        {"a window at the top left", {{0, 0, 640, 420}}, ScreenPoint{1279, 0}},
        {"a panel along the top", {{0, 0, 1280, 24}}, ScreenPoint{0, 799}},
        {"panels along the top and the bottom",
         {{0, 0, 1280, 24}, {0, 776, 1280, 24}},
         ScreenPoint{0, 49}}, // the grid's second row, 799 / 16 down
        {"a window just short of the corner", {{0, 0, 1279, 799}}, ScreenPoint{1279, 0}},
        {"windows with no size cover nothing", {{0, 0, 0, 0}, {0, 0, 1280, 0}}, ScreenPoint{0, 0}},
        {"one window over everything", {{-10, -10, 1300, 820}}, std::nullopt},
        {"sizes that would overflow", {{2147483000, 0, 2147483000, 800}}, ScreenPoint{0, 0}},
    };
    // The screen is 1280 by 800, and rectangles read as x, y, width, height. In the overflow case
    // x + width is past the int range, and the window still must not wrap round to cover (0, 0).
    for (const auto& c : cases) EXPECT_EQ(dm::uncoveredPoint(1280, 800, c.windows), c.point) << c.what;
    // A screen with no width has no point to offer.
    EXPECT_FALSE(dm::uncoveredPoint(0, 800, {}));
}
