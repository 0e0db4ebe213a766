// SPDX-License-Identifier: MIT
#include "platform/desktopcolour.h"

#include <gtest/gtest.h>

#include <string>

using dm::Rgb;

TEST(DesktopColour, PlasmaWallpaperColourComesFromTheWallpaperGroupOnly) {
    const std::string applets =
        "[ActionPlugins][0]\nRightButton;NoModifier=org.kde.contextmenu\n\n"
        "[Containments][7][Applets][9][Configuration][General]\nColor=1,2,3\n\n" // an applet's, not the desktop's
        "[Containments][1][Wallpaper][org.kde.image][General]\r\nFillMode=6\r\nColor=2,60,136\r\nImage=file:///x.png\r\n";
    EXPECT_EQ(dm::plasmaWallpaperColour(applets), (Rgb{2, 60, 136}));

    struct Case { const char* colour; bool good; };
    const Case cases[] = {{"0,0,0", true}, {" 255 , 255 ,255", true}, {"256,0,0", false}, {"1,2", false},
                          {"1,2,3,4", false}, {"a,b,c", false}, {"-1,2,3", false}, {"", false}, {"1,,3", false}};
    for (const Case& c : cases) {
        const std::string text = std::string("[Containments][1][Wallpaper][org.kde.color][General]\nColor=") + c.colour;
        EXPECT_EQ(dm::plasmaWallpaperColour(text).has_value(), c.good) << c.colour;
    }
    EXPECT_FALSE(dm::plasmaWallpaperColour("Color=1,2,3\n")); // outside any group
}

TEST(DesktopColour, HexColourTakesTheGSettingsForm) {
    EXPECT_EQ(dm::hexColour("'#023c88'"), (Rgb{0x02, 0x3c, 0x88}));
    EXPECT_EQ(dm::hexColour("#FFFFFF\n"), (Rgb{255, 255, 255}));
    for (const char* bad : {"", "#", "023c88", "#023c8", "#023c8g", "'#023c88", "#+23c88", "#023c8800"})
        EXPECT_FALSE(dm::hexColour(bad)) << bad;
}
