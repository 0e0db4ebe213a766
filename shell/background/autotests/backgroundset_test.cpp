// SPDX-License-Identifier: MIT
#include "shell/background/backgroundset.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testsupport/qtapp.h"
#include "testsupport/tempdir.h"

namespace {

using dm::background::BackgroundSet;
using dm::settings::BackgroundEntry;

// Every test starts with this, before any picture is made or read.
void app() {
    dm::test::qtApp();
}

// A 4x2 picture: the top-left pixel and one more are `key`, the rest red.
void writePicture(const std::filesystem::path& file, QRgb key = qRgb(255, 255, 255)) {
    // Saved as BMP so that load's image reader reads it back; the red fill is what the
    // transparency checks compare against.
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(qRgb(200, 0, 0));
    // The second key pixel, far from the corner, shows that every pixel of the corner's colour
    // goes transparent, not only the corner.
    image.setPixel(0, 0, key);
    image.setPixel(3, 1, key);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "BMP"));
}

void writeList(const std::filesystem::path& folder, const std::string& body) {
    // Each call truncates the file, so a later list replaces the earlier one; lines end in CRLF
    // under a [background] section.
    std::ofstream(folder / "usermark.inf", std::ios::binary) << "[background]\r\n" << body;
}

TEST(BackgroundSet, AtMostFivePicturesAndUnreadableOnesSkipped) {
    app();
    dm::test::TempDir dir;
    // Seven readable pictures are listed but five are expected back, so the cap of five is what
    // this part checks.
    std::string list = "watercount=7\r\n";
    for (int i = 1; i <= 7; ++i) {
        const std::string name = "p" + std::to_string(i) + ".bmp";
        writePicture(dir / name);
        list += "file00" + std::to_string(i) + "=" + name + "\r\n";
    }
    writeList(dir.path(), list);
    BackgroundSet set;
    EXPECT_EQ(set.load(dir.path()), 5) << "watercount 7 loads five";

    writeList(dir.path(), "watercount=4\r\nfile001=p1.bmp\r\nfile002=absent.bmp\r\nfile003=\r\nfile004=p4.bmp\r\n"
                          "effect004=tile\r\nurl004=www.example.com\r\n");
    // A file that starts like a bitmap but is not one reads as a null image and is skipped.
    std::ofstream(dir / "p1.bmp", std::ios::binary) << "BM broken";
    // Of the four entries only p4 survives (p1 broken, absent.bmp missing, file003 empty), so
    // index 0 is p4 with its tile effect and link.
    ASSERT_EQ(set.load(dir.path()), 1) << "the earlier list is dropped, and the broken, missing and empty skipped";
    EXPECT_EQ(set.picture(0)->mode, BackgroundEntry::Tile);
    // The address without a scheme is taken as a web address and gets http.
    EXPECT_EQ(set.picture(0)->link, QUrl("http://www.example.com"));
    EXPECT_EQ(set.picture(1), nullptr);
    // Both one past the end and a negative index give null rather than failing.
    EXPECT_EQ(set.picture(-1), nullptr);

    writeList(dir.path(), "watercount=0\r\nfile001=p4.bmp\r\n");
    // A count of zero loads nothing although a file line follows; a folder without a list also
    // gives zero.
    EXPECT_EQ(set.load(dir.path()), 0);
    EXPECT_EQ(set.load(dir / "absent"), 0);
}

TEST(BackgroundSet, FullTransparentPictureLosesItsTopLeftColour) {
    app();
    dm::test::TempDir dir;
    writePicture(dir / "logo.bmp", qRgb(10, 20, 30));
    // The effect value's spaces and letter case are ignored: " FULL , Transparent" gives Full mode
    // with the transparent flag.
    writeList(dir.path(), "watercount=1\r\nfile001=logo.bmp\r\neffect001= FULL , Transparent\r\n");
    BackgroundSet set;
    ASSERT_EQ(set.load(dir.path()), 1);
    const auto picture = set.picture(0);
    EXPECT_EQ(picture->mode, BackgroundEntry::Full);
    EXPECT_TRUE(picture->transparent);
    // Both pixels of the key colour lose their alpha, while a red pixel keeps its colour
    // unchanged.
    EXPECT_EQ(qAlpha(picture->image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(picture->image.pixel(3, 1)), 0);
    EXPECT_EQ(picture->image.pixel(1, 0), qRgb(200, 0, 0));
    EXPECT_TRUE(picture->link.isEmpty());
}

TEST(BackgroundSet, EachMemoChoosesAtRandomAmongTheLoaded) {
    app();
    dm::test::TempDir dir;
    BackgroundSet set;
    // With no pictures the random source is not even used and -1 comes back.
    EXPECT_EQ(set.choose([] { return 12u; }), -1) << "no pictures: none";
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        writePicture(dir / name);
    writeList(dir.path(), "watercount=3\r\nfile001=a.bmp\r\nfile002=b.bmp\r\nfile003=c.bmp\r\n");
    ASSERT_EQ(set.load(dir.path()), 3);
    // 7 % 3 = 1, and 0xFFFFFFFF % 3 = 0, since 4294967295 is 3 × 1431655765.
    EXPECT_EQ(set.choose([] { return 7u; }), 1);
    EXPECT_EQ(set.choose([] { return 0xFFFFFFFFu; }), 0);
}

TEST(BackgroundSet, OnlyWebAndMailAddressesAreLinks) {
    struct Case {
        const char* text;
        const char* link; // empty: no link
    };
    const Case cases[] = {
        {"http://example.com/a", "http://example.com/a"},
        {"HTTPS://Example.com", "https://example.com"},
        {"  www.example.com ", "http://www.example.com"},
        {"mailto:kim@example.com", "mailto:kim@example.com"},
        {"", ""},
        {"file:///etc/passwd", ""},
        {"/etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"ftp://example.com", ""},
        {"http://", ""},
        {"mailto:", ""},
        {"smb://server/share", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dm::background::linkAddress(c.text).toString(), QString::fromUtf8(c.link)) << c.text;
}

} // namespace
