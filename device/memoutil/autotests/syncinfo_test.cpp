// SPDX-License-Identifier: MIT
#include "device/memoutil/autotests/memofixture.h"
#include "platform/cp949.h"

#include <fcntl.h>
#include <sys/stat.h>

using namespace dm::memoutil::test;
namespace fs = std::filesystem;

namespace {

// Under HKLM, this key's "Sync" and "Path" strings choose the SyncInfo folder and the memo folder.
constexpr std::string_view kKey = "Software\\Vantrel\\pocketmemo";
const auto kHklm = dm::reg::Hive::LocalMachine;

class SyncInfo : public DeviceFixture {};

} // namespace

TEST_F(SyncInfo, FreshDeviceUsesTheDefaultFolders) {
    EXPECT_EQ(std::u16string(__szSyncInfoPath), u"\\Program Files\\pocketmemo\\SyncInfo\\");
    EXPECT_EQ(std::u16string(__szMemoDesktopPath), u"\\Program Files\\pocketmemo\\Desktop\\");
    EXPECT_TRUE(fs::is_directory(m_root.path() / "Program Files/pocketmemo/SyncInfo"));
    EXPECT_TRUE(fs::is_directory(m_root.path() / "Program Files/pocketmemo/Desktop"));
}

// Sync is used as the SyncInfo folder with a trailing backslash added if missing. Path gets
// "DeskTop\" appended. Empty strings select the defaults.
TEST_F(SyncInfo, RegistryValuesChooseTheFolders) {
    auto registry = dm::device::registry();
    // Long folders are built of 10-character components: 25 of them make 250 characters.
    std::string deep;
    // 25 components of 10 characters give exactly 250 characters, which the long rows build on.
    for (int i = 0; i < 25; ++i) deep += "\\dir456789";
    std::u16string deep16 = dm::cp949::utf8ToUtf16(deep);
    const std::u16string defaultSync = u"\\Program Files\\pocketmemo\\SyncInfo\\";
    const std::u16string defaultMemo = u"\\Program Files\\pocketmemo\\Desktop\\";
    const struct {
        std::string sync, path;
        std::u16string syncFolder, memoFolder;
    } cases[] = {
        {"\\Storage Card\\메모 동기화", "\\Apps\\pm", u"\\Storage Card\\메모 동기화\\", u"\\Apps\\pm\\DeskTop\\"},
        {"\\S\\", "\\Apps\\pm\\", u"\\S\\", u"\\Apps\\pm\\DeskTop\\"},
        {"", "", defaultSync, defaultMemo},
        // Up to 258 characters leave room for the backslash and the NUL; longer: the defaults.
        {deep + "\\abcdefg", deep, deep16 + u"\\abcdefg\\", deep16 + u"\\DeskTop\\"},
        {deep + "\\abcdefgh", deep + "x", defaultSync, defaultMemo},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(registry.setString(kHklm, kKey, "Sync", c.sync));
        ASSERT_TRUE(registry.setString(kHklm, kKey, "Path", c.path));
        // Sync_InitInfo returns 1 and creates both chosen folders, which the next two checks
        // confirm.
        EXPECT_EQ(Sync_InitInfo(), 1);
        EXPECT_EQ(std::u16string(__szSyncInfoPath), c.syncFolder) << c.sync;
        EXPECT_EQ(std::u16string(__szMemoDesktopPath), c.memoFolder) << c.path;
        EXPECT_TRUE(fs::is_directory(host(__szSyncInfoPath)));
        EXPECT_TRUE(fs::is_directory(host(__szMemoDesktopPath)));
    }
    // A value of the wrong type counts as absent.
    ASSERT_TRUE(registry.setDword(kHklm, kKey, "Sync", 1));
    ASSERT_TRUE(registry.setBinary(kHklm, kKey, "Path", "\\x"));
    Sync_InitInfo();
    EXPECT_EQ(std::u16string(__szSyncInfoPath), u"\\Program Files\\pocketmemo\\SyncInfo\\");
    EXPECT_EQ(std::u16string(__szMemoDesktopPath), u"\\Program Files\\pocketmemo\\Desktop\\");
}

// Only the base name of the input is kept; its last extension is replaced and the result placed in
// the SyncInfo folder or the memo folder. A name without an extension just gains ".VMC".
TEST_F(SyncInfo, CompanionPathsComeFromTheBaseName) {
    char16_t out[VMCE_MAX_PATH];
    const std::u16string sync = __szSyncInfoPath, memo = __szMemoDesktopPath;
    const struct {
        int (*fn)(const char16_t*, char16_t*);
        std::u16string in, expected;
    } cases[] = {
        {Sync_GetSyncFile, u"\\anywhere\\else\\VMT1A2B.VMC", sync + u"VMT1A2B.SYN"},
        {Sync_GetSyncFile, u"\\Program Files\\pocketmemo\\Desktop\\x.y.VMC", sync + u"x.y.SYN"},
        {Sync_GetStatusPDAFile, u"VMD7.SYN", sync + u"VMD7.VMS"},
        {Sync_GetMemoFile, u"\\Program Files\\pocketmemo\\SyncInfo\\VMD7.SYN", memo + u"VMD7.VMC"},
        {Sync_GetMemoFile, u"/a/b/noextension", memo + u"noextension.VMC"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.fn(c.in.c_str(), out), 1);
        EXPECT_EQ(std::u16string(out), c.expected);
    }
    // The 35-character SyncInfo folder plus the 244-character "n…n.SYN" make 279 characters. The
    // output is cut to 259 and the return value is 0.
    std::u16string tooLong = u"\\" + std::u16string(240, u'n') + u".VMC";
    EXPECT_EQ(Sync_GetSyncFile(tooLong.c_str(), out), 0);
    EXPECT_EQ(std::u16string(out).size(), size_t(VMCE_MAX_PATH - 1)); // cut, never overrun
    EXPECT_EQ(Sync_GetSyncFile(nullptr, out), 0);
}

TEST_F(SyncInfo, PathFunctionsSetUpFoldersThatAreNotYetKnown) {
    // Clearing the global makes the path function set up the folders itself, reading "\Later" from
    // the registry and creating it.
    __szSyncInfoPath[0] = 0;
    dm::device::registry().setString(kHklm, kKey, "Sync", "\\Later");
    char16_t out[VMCE_MAX_PATH];
    ASSERT_EQ(Sync_GetSyncFile(u"VMT1.VMC", out), 1);
    EXPECT_EQ(std::u16string(out), u"\\Later\\VMT1.SYN");
    EXPECT_TRUE(fs::is_directory(m_root.path() / "Later"));
}

TEST_F(SyncInfo, MarkerIsCreatedAndRewrittenInPlace) {
    std::u16string memo = memoPath(u"VMT1.VMC");
    HeaderPtr h(VMF_NewHeader(memo.c_str()));
    ASSERT_EQ(Sync_UpdateSyncFile(h.get()), 1);
    fs::path marker = host(syncInfoPath(u"VMT1.SYN"));
    EXPECT_EQ(contentOf(syncInfoPath(u"VMT1.SYN")), std::string("\x81\0\0\0", 4));
    // The same file (its identity is what the sync provider tracks), with a new time.
    struct stat before;
    ASSERT_EQ(::stat(marker.c_str(), &before), 0);
    // The marker's time is first set back to second 1000, so the rewrite must visibly move it
    // forward while keeping the same inode.
    struct timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, marker.c_str(), old, 0), 0);
    ASSERT_EQ(Sync_UpdateSyncFile(h.get()), 1);
    struct stat after;
    ASSERT_EQ(::stat(marker.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_GT(after.st_mtim.tv_sec, 1000);

    HeaderPtr pathless(VMF_NewHeader(nullptr));
    // A header without a path, or no header at all, makes both update functions return 0.
    EXPECT_EQ(Sync_UpdateSyncFile(pathless.get()), 0);
    EXPECT_EQ(Sync_UpdateStatusExPDA(pathless.get()), 0);
    EXPECT_EQ(Sync_UpdateSyncFile(nullptr), 0);
}
