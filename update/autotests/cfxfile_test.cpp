// SPDX-License-Identifier: MIT
// The updater library's file helpers, the folder chooser included, and its MD5 digest.
#include "platform/oledate.h"
#include "testsupport/qtapp.h"
#include "testsupport/tempdir.h"
#include "update/cfxfile.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QTimer>

#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(CfxFile, SlashesAreAddedAndRemovedOnce) {
    // Appending to an empty string leaves it empty rather than making it "/".
    const std::pair<std::string, std::string> append[] = {{"", ""}, {"/a", "/a/"}, {"/a/", "/a/"}, {"a", "a/"}};
    for (const auto& [in, out] : append) {
        std::string text = in;
        CfxAppendSlash(text);
        EXPECT_EQ(text, out) << in;
        // A zeroed 8-byte buffer with at most 7 bytes copied stays terminated and leaves room for
        // the slash after inputs of up to 3 characters.
        char buffer[8] = {};
        std::strncpy(buffer, in.c_str(), sizeof buffer - 1);
        CfxAppendSlash(buffer, sizeof buffer);
        EXPECT_STREQ(buffer, out.c_str()) << in;
    }
    // "abc" with its terminator fills all 4 bytes, so there is no room to append.
    char full[4] = "abc"; // no room for the slash: left as it is
    CfxAppendSlash(full, sizeof full);
    EXPECT_STREQ(full, "abc");

    // A lone "/" keeps its slash and an empty string stays empty.
    const std::pair<std::string, std::string> subtract[] = {{"/a/", "/a"}, {"/a", "/a"}, {"/", "/"}, {"", ""}};
    for (const auto& [in, out] : subtract) {
        std::string text = in;
        CfxSubtractSlash(text);
        EXPECT_EQ(text, out) << in;
        char buffer[8] = {};
        std::strncpy(buffer, in.c_str(), sizeof buffer - 1);
        CfxSubtractSlash(buffer);
        EXPECT_STREQ(buffer, out.c_str()) << in;
    }
}

TEST(CfxFile, FilesAndFolders) {
    dm::test::TempDir dir;
    const std::string file = (dir / "f.txt").string();
    std::ofstream(file) << "12345";
    // CfxFileExist gives 1 for a folder too, unlike CfxDirectoryExist below; an empty path gives
    // 0.
    EXPECT_EQ(CfxFileExist(file.c_str()), 1);
    EXPECT_EQ(CfxFileExist(dir.path().c_str()), 1);
    EXPECT_EQ(CfxFileExist((dir / "none").c_str()), 0);
    EXPECT_EQ(CfxFileExist(""), 0);
    EXPECT_EQ(CfxDirectoryExist(dir.path().c_str()), 1);
    EXPECT_EQ(CfxDirectoryExist(file.c_str()), 0);
    EXPECT_EQ(CfxGetFileSizeString(file.c_str()), "5바이트");
    // The file's time is whatever it was just written at, so only the Korean year marker is looked
    // for.
    EXPECT_NE(CfxGetFileTimeString(file.c_str()).find("년 "), std::string::npos);
    EXPECT_EQ(CfxGetFileTimeString((dir / "none").c_str()), "");

    // A file another process holds locked is not free.
    EXPECT_EQ(CfxFileExistExclusive(file.c_str()), 1);
    const int held = ::open(file.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // flock locks belong to the open file description, so this second open is refused just as
    // another process would be, which shows the lock really is held.
    const int otherFile = ::open(file.c_str(), O_RDONLY); // a separate open file description
    EXPECT_EQ(::flock(otherFile, LOCK_EX | LOCK_NB), -1);
    ::close(otherFile);
    EXPECT_EQ(CfxFileExistExclusive(file.c_str()), 0);
    ::close(held);
    // A folder never counts as exclusively free.
    EXPECT_EQ(CfxFileExistExclusive(dir.path().c_str()), 0);

    const std::string deep = (dir / "a/b/c").string();
    // Both missing parents, a and b, are made along with c.
    EXPECT_EQ(CfxCreateDirectory(deep.c_str()), 1);
    std::ofstream(deep + "/x") << "x";
    fs::create_symlink(dir.path(), deep + "/link-out"); // removed, never followed
    EXPECT_EQ(CfxRemoveDirectory((dir / "a").c_str()), 1);
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_TRUE(fs::exists(file));
    // The root folder and a plain file are refused with 0.
    EXPECT_EQ(CfxRemoveDirectory("/"), 0);
    EXPECT_EQ(CfxRemoveDirectory(file.c_str()), 0);

    // TMPDIR moves the preview and edit folders into the test folder; both paths end in a slash,
    // and the edit folder is checked to be made as well.
    setenv("TMPDIR", dir.path().c_str(), 1);
    EXPECT_EQ(CfxCreatePreviewPath(), (dir / "~SCRPPRV.DIR/").string());
    EXPECT_EQ(CfxCreateScrpEditPath(), (dir / "~SCRPEDT.DIR/").string());
    EXPECT_TRUE(fs::is_directory(dir / "~SCRPEDT.DIR"));
    unsetenv("TMPDIR");
    // Only the trailing slash is checked, since the module's folder depends on where the test
    // runs.
    EXPECT_EQ(CfxGetModulePath().back(), '/');
}

TEST(CfxFile, TextsForPeople) {
    const std::pair<long long, const char*> sizes[] = {
        {0, "0바이트"}, {1023, "1023바이트"}, {1024, "1.0KB"}, {1536, "1.5KB"}, {5LL << 20, "5.0MB"}, {3LL << 40, "3072.0GB"}};
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(CfxGetSizeString(bytes), text) << bytes;
    // Five past midnight is shown as 12:05 with the morning marker, and 23:59 as 11:59 with the
    // afternoon marker.
    dm::ole::DateTime morning{2024, 3, 9, 0, 5};
    EXPECT_EQ(CfxGetTimeString(dm::ole::fromDateTime(morning)), "2024-03-09 오전 12:05");
    dm::ole::DateTime evening{2024, 12, 31, 23, 59};
    EXPECT_EQ(CfxGetTimeString(dm::ole::fromDateTime(evening)), "2024-12-31 오후 11:59");
    // The priority lies in the Unix nice range, -20 to 19.
    EXPECT_GE(CfxGetPriority(), -20);
    EXPECT_LE(CfxGetPriority(), 19);
}

TEST(CfxFile, Md5) {
    EXPECT_EQ(MD5_HexDigest("", 0), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MD5_HexDigest("abc", 3), "900150983cd24fb0d6963f7d28e17f72");
    // The first raw byte equals the first hex pair of the same digest.
    EXPECT_EQ(MD5_RawDigest("abc", 3)[0], 0x90);
    const std::string challenge = MD5_Challenge();
    EXPECT_EQ(challenge.size(), 32u);
    // The challenge is 32 uppercase hex characters, and two calls in a row give different values.
    EXPECT_EQ(challenge.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(challenge, MD5_Challenge());
}

TEST(CfxFile, FolderChooserGivesTheFolderWithASlash) {
    dm::test::qtApp();
    dm::test::TempDir dir;
    fs::create_directories(dir / "chosen");
    for (bool accept : {true, false}) {
        // CfxGetPath runs the dialog modally and blocks, so a timer checks every 20 ms for the
        // modal file dialog and stops once it has answered it.
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            answer.stop();
            EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("폴더 선택"));
            if (accept) {
                dialog->setDirectory(QString::fromStdString((dir / "chosen").string()));
                static_cast<QDialog*>(dialog)->accept();
            } else {
                dialog->reject();
            }
        });
        answer.start();
        std::string path = dir.path().string();
        const int result = CfxGetPath("폴더 선택", path, nullptr);
        EXPECT_EQ(result, accept ? 1 : 0);
        // Accepting gives 1 and the chosen folder with a slash; rejecting gives 0 and leaves
        // `path` as it was.
        EXPECT_EQ(path, accept ? (dir / "chosen/").string() : dir.path().string());
    }
}

} // namespace
