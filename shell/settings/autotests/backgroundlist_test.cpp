// SPDX-License-Identifier: MIT
#include "shell/settings/backgroundlist.h"
#include "platform/inifile.h"

#include <gtest/gtest.h>

#include "platform/atomicfile.h"
#include "testsupport/tempdir.h"

using namespace dm::settings;
using dm::IniDocument;

TEST(IniDocument, ProfileStringRules) {
    // Keys before any section do not show up in background. Section and key names match without
    // regard to case, spaces around names and values are trimmed, and the first of two equal keys
    // wins.
    IniDocument ini = IniDocument::parse(
        "; comment\r\nstray=1\r\n[Background]\r\n  WaterCount = 7 \r\nfile001=\xB9\xD9\xB4\xD9.bmp\r\nfile001=second\r\n"
        "noequals\r\n[broken\r\n[other]\r\nx=-12abc\r\ny=abc\r\n");
    EXPECT_EQ(ini.value("background", "watercount"), "7");
    EXPECT_EQ(ini.value("BACKGROUND", "FILE001"), "바다.bmp"); // CP949 in the file, first one wins
    EXPECT_EQ(ini.value("background", "stray", "none"), "none");
    // A leading number is read and the rest ignored, so "-12abc" gives -12. Text with no digits,
    // or a missing section, gives the fallback.
    EXPECT_EQ(ini.intValue("other", "x", 5), -12);
    EXPECT_EQ(ini.intValue("other", "y", 5), 5);
    EXPECT_EQ(ini.intValue("missing", "y", 3), 3);
    ini.setValue("other", "Y", "새값");
    // Serializing and parsing again must keep both the newly set value and the Hangul file name.
    IniDocument again = IniDocument::parse(ini.serialize());
    EXPECT_EQ(again.value("other", "y"), "새값");
    EXPECT_EQ(again.value("background", "file001"), "바다.bmp");
}

TEST(BackgroundList, CountAboveFourMeansFiveAndEffectsAreWords) {
    dm::test::TempDir dir;
    auto file = dir / "usermark.inf";
    // A watercount of 7 is above four, so five entries are read. Effect words match without regard
    // to case, with spaces around them ignored, and an unknown word such as "sparkle" leaves
    // Normal without transparency.
    std::string text = "[background]\nwatercount=7\n";
    for (int i = 1; i <= 7; ++i) text += "file00" + std::to_string(i) + "=p" + std::to_string(i) + ".bmp\n";
    text += "effect001=FULL, Transparent\neffect002=tile\neffect003=norm\neffect004=sparkle\nurl002=http://example.com/\n";
    ASSERT_TRUE(dm::writeFileAtomically(file, text));
    auto list = readBackgroundList(file);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].mode, BackgroundEntry::Full);
    EXPECT_TRUE(list[0].transparent);
    EXPECT_EQ(list[1].mode, BackgroundEntry::Tile);
    EXPECT_EQ(list[1].url, "http://example.com/");
    EXPECT_EQ(list[3].mode, BackgroundEntry::Normal);
    EXPECT_FALSE(list[3].transparent);
    EXPECT_EQ(list[4].file, "p5.bmp");
    // A file that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(readBackgroundList(dir / "absent.inf").empty());
}

TEST(BackgroundList, WriteKeepsOtherSectionsAndAtMostFive) {
    dm::test::TempDir dir;
    auto file = dir / "usermark.inf";
    // The file starts with another section and a stale file003. This shows that the background
    // section is replaced while the mine section survives.
    ASSERT_TRUE(dm::writeFileAtomically(file, "[mine]\nkeep=1\n[background]\nwatercount=3\nfile003=old.bmp\n"));
    std::vector<BackgroundEntry> entries(6);
    for (int i = 0; i < 6; ++i) entries[size_t(i)].file = "n" + std::to_string(i) + ".bmp";
    entries[0].mode = BackgroundEntry::Tile;
    entries[0].transparent = true;
    ASSERT_TRUE(writeBackgroundList(file, entries));
    IniDocument ini = IniDocument::load(file);
    EXPECT_EQ(ini.value("mine", "keep"), "1");
    EXPECT_EQ(ini.value("background", "watercount"), "5");
    EXPECT_EQ(ini.value("background", "effect001"), "tile,transparent");
    EXPECT_EQ(ini.value("background", "effect002"), "norm");
    // The sixth entry is dropped because at most kMaxBackgrounds entries are written.
    EXPECT_EQ(ini.value("background", "file006"), "");
    // An empty list writes watercount 0 and leaves no file keys behind.
    ASSERT_TRUE(writeBackgroundList(file, {}));
    EXPECT_EQ(IniDocument::load(file).value("background", "watercount"), "0");
    EXPECT_EQ(IniDocument::load(file).value("background", "file001"), "");
}
