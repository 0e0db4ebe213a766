// SPDX-License-Identifier: MIT
#include "support/cfxreg.h"
#include "support/cfxpath.h"

#include <gtest/gtest.h>

#include "testsupport/tempdir.h"

using dm::reg::Hive;
using dm::reg::HiveData;

// CfxRegRead starts from CfxLogFont{} and overwrites only fields it finds, so an empty key yields
// the defaults whatever the font held before.
TEST(CfxRegFont, EmptyOrNullKeyGivesTheDefaults) {
    HiveData hive;
    CfxRegKey key(hive, "Software\\Test\\Font");
    CfxLogFont font;
    font.height = 99;
    font.faceName = "x";
    ASSERT_TRUE(CfxRegRead(&key, font));
    EXPECT_EQ(font.height, -12);
    EXPECT_EQ(font.weight, 400);
    EXPECT_EQ(font.charSet, 129);
    EXPECT_EQ(font.pitchAndFamily, 50);
    EXPECT_EQ(font.faceName, "굴림");
    CfxLogFont viaNull;
    viaNull.weight = 700;
    // A null key also resets the font to the defaults, discarding the weight of 700.
    CfxRegRead(nullptr, viaNull);
    EXPECT_EQ(viaNull, CfxLogFont{});
}

TEST(CfxRegFont, RoundTripsThroughTheHiveFile) {
    dm::test::TempDir dir;
    dm::reg::Store store(dir.path());
    CfxLogFont font;
    font.height = -16;
    font.weight = 700;
    font.italic = 1;
    font.charSet = 0;
    font.faceName = "나눔고딕";
    // Writes through the store's update callback, then reads back both one value and the whole
    // hive loaded from the temporary folder.
    ASSERT_TRUE(store.update(Hive::CurrentUser, [&](HiveData& d) {
        CfxRegKey key(d, "Software\\Test\\Font");
        CfxRegWrite(&key, font);
    }));
    uint32_t italic = 0;
    ASSERT_EQ(store.getDword(Hive::CurrentUser, "Software\\Test\\Font", "Italic", italic), dm::reg::Result::Ok);
    EXPECT_EQ(italic, 1u); // byte fields stored as full DWORDs

    HiveData loaded = store.load(Hive::CurrentUser);
    CfxRegKey key(loaded, "Software\\Test\\Font");
    CfxLogFont back;
    CfxRegRead(&key, back);
    EXPECT_EQ(back, font);
}

TEST(CfxRegFont, MistypedValuesKeepDefaultsAndLongFacesAreCut) {
    HiveData hive;
    CfxRegKey key(hive, "F");
    // A string under "Height" fails readDword's type check, so the default -12 stays.
    CfxRegWrite(&key, "Height", "big"); // text where a number belongs
    CfxRegWrite(&key, "FaceName", std::string(40, 'A'));
    CfxLogFont font;
    CfxRegRead(&key, font);
    EXPECT_EQ(font.height, -12);
    // The face name is cut to 31 bytes, one less than the fixed 32-byte field.
    EXPECT_EQ(font.faceName, std::string(31, 'A'));
}

TEST(CfxRegColor, ReadsDwordOrFourByteBinaryElseTheDefault) {
    HiveData hive;
    CfxRegKey key(hive, "K");
    CfxRegWriteColor(&key, "Dword", 0x00112233);
    // The binary bytes 33 22 11 00 are read little-endian as 0x00112233, the same colour as the
    // DWORD value.
    hive.setValue("K", {"Bin", dm::reg::Type::Binary, std::string("\x33\x22\x11\x00", 4), 0});
    hive.setValue("K", {"Short", dm::reg::Type::Binary, std::string("\x01\x02", 2), 0});
    CfxRegWrite(&key, "Text", "red");
    struct Case { const char* name; bool used; uint32_t colour; };
    // Only a DWORD or exactly four binary bytes count; a two-byte binary, a string or a missing
    // name leave the default and return false.
    for (Case c : {Case{"Dword", true, 0x00112233}, Case{"Bin", true, 0x00112233}, Case{"Short", false, 0xABCDEF},
                   Case{"Text", false, 0xABCDEF}, Case{"Missing", false, 0xABCDEF}}) {
        uint32_t colour = 0;
        EXPECT_EQ(CfxRegReadColor(&key, c.name, colour, 0xABCDEF), c.used) << c.name;
        EXPECT_EQ(colour, c.colour) << c.name;
    }
    uint32_t colour = 1;
    // A null key still sets the default before returning false.
    EXPECT_FALSE(CfxRegReadColor(nullptr, "Dword", colour, 7));
    EXPECT_EQ(colour, 7u);
}

TEST(CfxPath, KeepsTheFolderWithATrailingSlashAndItsUsersFolder) {
    // The part after the last '/' is dropped; the folder keeps its slash and the users folder adds
    // "Users/".
    CfxSetGlobalValues("/home/kim/.local/share/deskmemo/deskmemo");
    EXPECT_EQ(CfxGetExePath(), "/home/kim/.local/share/deskmemo/");
    EXPECT_EQ(CfxGetUsersPath(), "/home/kim/.local/share/deskmemo/Users/");
}
