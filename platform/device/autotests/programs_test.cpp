// SPDX-License-Identifier: MIT
// pocketmemo's place on the handheld and the link that installs this machine's program there.
#include "platform/device/deviceroot.h"
#include "platform/device/programs.h"
#include "testsupport/devicetestroot.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {
using namespace dm::device;
namespace fs = std::filesystem;

// With nothing in the device registry the program lies in the default folder; the registry value
// set below then moves both the folder and the program path.
TEST(Programs, FolderFromTheRegistryOrTheDefault) {
    dm::test::DeviceTestRoot root;
    EXPECT_EQ(pocketmemoProgram(), u"\\Program Files\\pocketmemo\\pocketmemo.exe");
    // The value ends in a separator and holds non-ASCII text; the folder comes back without that
    // separator, and the program path is built below it.
    ASSERT_TRUE(registry().setString(dm::reg::Hive::LocalMachine, "Software\\Vantrel\\pocketmemo", "Path", "\\메모\\"));
    EXPECT_EQ(pocketmemoFolder(), u"\\메모");
    EXPECT_EQ(pocketmemoProgram(), u"\\메모\\pocketmemo.exe");
}

TEST(Programs, InstallLinksOnlyWhereNoProgramRuns) {
    dm::test::DeviceTestRoot root;
    const fs::path first = root.path() / "first", second = root.path() / "second";
    // Both targets are executable scripts, so either can stand as a program that runs.
    for (const fs::path& p : {first, second}) {
        std::ofstream(p) << "#!/bin/sh\n";
        fs::permissions(p, fs::perms::owner_all);
    }
    const fs::path installed = hostPath(pocketmemoProgram());
    ASSERT_TRUE(installPocketmemo(first));
    EXPECT_EQ(fs::read_symlink(installed), first);
    // The call still succeeds when it keeps the existing link rather than replacing it.
    ASSERT_TRUE(installPocketmemo(second));
    EXPECT_EQ(fs::read_symlink(installed), first) << "a program that runs stays";
    fs::remove(first);
    ASSERT_TRUE(installPocketmemo(second));
    EXPECT_EQ(fs::read_symlink(installed), second) << "a link to nothing is replaced";
}

} // namespace
