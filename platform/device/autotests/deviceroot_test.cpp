// SPDX-License-Identifier: MIT
#include "platform/device/deviceroot.h"

#include "testsupport/devicetestroot.h"

#include <fcntl.h>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace dm::device;
using namespace std::string_literals;

// Backslashes and slashes both separate parts; empty and "." parts and a trailing separator drop
// out; ".." removes the part before it but stops at the root.
TEST(DeviceRoot, MapsDevicePathsBelowTheRoot) {
    dm::test::DeviceTestRoot root;
    const struct {
        std::u16string device;
        fs::path host;
    } cases[] = {
        {u"\\Program Files\\pocketmemo\\SyncInfo", "Program Files/pocketmemo/SyncInfo"},
        {u"\\Program Files\\pocketmemo\\SyncInfo\\", "Program Files/pocketmemo/SyncInfo"},
        {u"/a//b/./c", "a/b/c"},
        {u"DeskTop\\", "DeskTop"},
        {u"\\..\\..\\etc\\passwd", "etc/passwd"}, // never above the root
        {u"\\a\\..\\..\\b", "b"},
        {u"\\메모\\VMT1.VMC", "메모/VMT1.VMC"},
        // A device path ends at its first NUL, as on the device: what follows never reaches
        // the host's file calls, which would cut the name there.
        {u"\\DeskTop\\a.vmc\0.txt"s, "DeskTop/a.vmc"},
        {u"\\a\0\\..\\..\\b"s, "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(hostPath(c.device), root.path() / c.host) << c.host;
    // An empty device path names the root folder itself.
    EXPECT_EQ(hostPath(u""), root.path());
}

TEST(DeviceRoot, NamesIgnoreCaseAsOnTheDevice) {
    dm::test::DeviceTestRoot root;
    // On disk the folder is spelled "Desktop", while the lookups below ask for other spellings of
    // it.
    fs::create_directories(root.path() / "Program Files/pocketmemo/Desktop");
    std::ofstream(root.path() / "Program Files/pocketmemo/Desktop/VMT1.VMC") << "x";

    // Each existing part is answered with its spelling on disk, whatever case the device path
    // used.
    EXPECT_EQ(hostPath(u"\\program files\\POCKETMEMO\\DeskTop\\vmt1.vmc"),
              root.path() / "Program Files/pocketmemo/Desktop/VMT1.VMC");
    // A missing tail keeps its spelling.
    EXPECT_EQ(hostPath(u"\\PROGRAM FILES\\pocketmemo\\SyncInfo\\X.SYN"),
              root.path() / "Program Files/pocketmemo/SyncInfo/X.SYN");
}

// A folder once read answers later lookups from what it knew; every change since, by this
// process or another, has to be seen, or a new file would be created beside one that differs
// only in case.
TEST(DeviceRoot, CaseLookupsFollowChangesToTheFolder) {
    // The steps run in order on one folder, each starting from what the step before it left.
    dm::test::DeviceTestRoot root;
    const fs::path folder = root.path() / "Desktop";
    fs::create_directories(folder);
    auto other = [](const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; };
    // Single quotes keep a root path containing spaces as one shell word.
    const std::string quoted = "'" + folder.string() + "'";
    const struct {
        const char* what;
        std::function<void()> change;
        fs::path expected; // what "\Desktop\vmt1.vmc" names afterwards
    } steps[] = {
        {"nothing there yet", [] {}, folder / "vmt1.vmc"},
        {"created here", [&] { std::ofstream(folder / "VMT1.VMC") << "x"; }, folder / "VMT1.VMC"},
        {"renamed by another process", [&] { other("mv " + quoted + "/VMT1.VMC " + quoted + "/Vmt1.Vmc"); }, folder / "Vmt1.Vmc"},
        {"deleted by another process", [&] { other("rm " + quoted + "/Vmt1.Vmc"); }, folder / "vmt1.vmc"},
        {"created by another process", [&] { other("touch " + quoted + "/VMT1.vmc"); }, folder / "VMT1.vmc"},
        {"moved in from elsewhere", [&] {
             // The file reaches the folder by a rename rather than by being created there, so the
             // lookup must also notice an entry that appears this way.
             fs::remove(folder / "VMT1.vmc");
             std::ofstream(root.path() / "VmT1.VmC") << "y";
             fs::rename(root.path() / "VmT1.VmC", folder / "VmT1.VmC");
         }, folder / "VmT1.VmC"},
        {"folder replaced", [&] {
             // The folder itself is replaced by a new one that already holds a file differing in
             // case from the asked name.
             fs::remove_all(folder);
             fs::create_directories(folder);
             std::ofstream(folder / "VMT1.VMC") << "z";
         }, folder / "VMT1.VMC"},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(hostPath(u"\\DESKTOP\\vmt1.vmc"), step.expected) << step.what;
        EXPECT_EQ(exists(u"\\DESKTOP\\vmt1.vmc"), fs::exists(step.expected)) << step.what;
        // A name that never exists is reported missing and keeps its asked spelling after every
        // change.
        EXPECT_FALSE(exists(u"\\desktop\\other.vmc")) << step.what;
        EXPECT_EQ(hostPath(u"\\desktop\\other.vmc"), folder / "other.vmc") << step.what;
    }
}

TEST(DeviceRoot, DevicePathOfHostPath) {
    dm::test::DeviceTestRoot root;
    EXPECT_EQ(devicePath(root.path() / "Program Files/pocketmemo/Desktop/VMT1.VMC"),
              u"\\Program Files\\pocketmemo\\Desktop\\VMT1.VMC");
    // The root maps to a lone backslash, and a path outside the root has no device path.
    EXPECT_EQ(devicePath(root.path()), u"\\");
    EXPECT_EQ(devicePath(root.path().parent_path() / "elsewhere"), std::nullopt);
}

TEST(DeviceRoot, FileTimesCountFrom1601) {
    // Unix time 0 is 11644473600 seconds after 1601, counted in 100-nanosecond ticks: 11644473600
    // × 10^7.
    EXPECT_EQ(fileTimeFromUnix(0, 0), 116444736000000000ull);
    // 1 s and 250 ns add 10,000,000 ticks plus 2, because 250 ns holds two whole ticks and the
    // remainder is dropped.
    EXPECT_EQ(fileTimeFromUnix(1, 250), 116444736010000002ull);

    dm::test::DeviceTestRoot root;
    fs::path file = root.path() / "f";
    std::ofstream(file) << "x";
    // The first entry sets the access time and the second the modification time, which is what
    // lastWriteTime reads back: 1000 s and 500 ns.
    struct timespec times[2] = {{1000, 0}, {1000, 500}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(lastWriteTime(file), fileTimeFromUnix(1000, 500));
    EXPECT_EQ(lastWriteTime(root.path() / "missing"), std::nullopt);
}

TEST(DeviceRoot, RegistryLivesInsideTheRoot) {
    dm::test::DeviceTestRoot root;
    EXPECT_EQ(registry().folder(), root.path() / ".registry");

    // With nothing set, platformInfo answers PocketPC with major version 4.
    PlatformInfo defaults = platformInfo();
    EXPECT_EQ(defaults.type, u"PocketPC");
    EXPECT_EQ(defaults.majorVersion, 4);

    auto hklm = dm::reg::Hive::LocalMachine;
    ASSERT_TRUE(registry().setString(hklm, "System\\Platform", "Type", "Palm PC2"));
    ASSERT_TRUE(registry().setDword(hklm, "System\\Platform", "MajorVersion", 3));
    PlatformInfo palm = platformInfo();
    EXPECT_EQ(palm.type, u"Palm PC2");
    EXPECT_EQ(palm.majorVersion, 3);

    ASSERT_TRUE(registry().setString(hklm, "Software\\Vantrel\\pocketmemo", "Path", "\\메모"));
    // Key and value names match regardless of case, and the Hangul text comes back as written.
    EXPECT_EQ(registryString(hklm, "software\\vantrel\\POCKETMEMO", "path"), u"\\메모");
    ASSERT_TRUE(registry().setDword(hklm, "Software\\Vantrel\\pocketmemo", "Sync", 1));
    EXPECT_EQ(registryString(hklm, "Software\\Vantrel\\pocketmemo", "Sync"), std::nullopt); // not text
}
