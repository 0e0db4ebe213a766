// SPDX-License-Identifier: MIT
#include "shell/settings/autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include "platform/atomicfile.h"
#include "platform/prompter.h"
#include "testsupport/tempdir.h"

using namespace dm::settings;

namespace {
// Each test points XDG_CONFIG_HOME at a fresh temporary folder, so the entry is written there, and
// the variable is removed afterwards.
class AutostartTest : public ::testing::Test {
protected:
    dm::test::TempDir dir;
    void SetUp() override { setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
};
} // namespace

TEST_F(AutostartTest, SwitchCreatesAndDeletesTheEntry) {
    EXPECT_EQ(autostartEntryPath(), dir / "autostart/deskmemo.desktop");
    EXPECT_FALSE(autostartEnabled());
    ASSERT_TRUE(setAutostart(true, "/opt/desk memo/deskmemo", {"--home", "/data/kim"}));
    EXPECT_TRUE(autostartEnabled());
    std::string text;
    ASSERT_TRUE(dm::readWholeFile(autostartEntryPath(), text));
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
    // Only the executable path contains a space and is quoted. The two arguments have no reserved
    // characters and stay bare.
    EXPECT_NE(text.find("\nExec=\"/opt/desk memo/deskmemo\" --home /data/kim\n"), std::string::npos);
    ASSERT_TRUE(setAutostart(false, ""));
    EXPECT_FALSE(autostartEnabled());
    // Turning off an entry that is already gone still succeeds, because disableAutostart only
    // checks that the file is absent.
    EXPECT_TRUE(setAutostart(false, "")); // already off
}

TEST_F(AutostartTest, FailureIsReportedToTheCaller) {
    { std::ofstream(dir / "autostart") << "not a folder"; }
    dm::ScriptedPrompter scripted;
    dm::ScopedPrompter scope(scripted);
    EXPECT_FALSE(setAutostart(true, "/usr/bin/deskmemo"));
    // The failure is only returned. Nothing is asked of the user, and the scripted prompter would
    // have recorded any question.
    EXPECT_TRUE(scripted.prompts().empty());
}

TEST_F(AutostartTest, AnEntryKeptElsewhereIsWrittenThroughItsLinkAndASpecialFileIsLeftAlone) {
    std::filesystem::create_directories(dir / "autostart");
    std::filesystem::create_directories(dir / "dotfiles");
    // The entry path is a link to a file that does not exist yet. Enabling must write through the
    // link and leave the link in place.
    std::filesystem::create_symlink(dir / "dotfiles/deskmemo.desktop", autostartEntryPath());
    ASSERT_TRUE(setAutostart(true, "/usr/bin/deskmemo"));
    EXPECT_TRUE(std::filesystem::is_symlink(autostartEntryPath()));
    std::string text;
    ASSERT_TRUE(dm::readWholeFile(dir / "dotfiles/deskmemo.desktop", text));
    EXPECT_NE(text.find("\nExec=/usr/bin/deskmemo\n"), std::string::npos);

    std::filesystem::remove(autostartEntryPath());
    // A named pipe in place of the entry must make enabling fail, and the pipe must be left as it
    // is.
    ASSERT_EQ(::mkfifo(autostartEntryPath().c_str(), 0600), 0);
    dm::ScriptedPrompter scripted;
    dm::ScopedPrompter scope(scripted);
    EXPECT_FALSE(setAutostart(true, "/usr/bin/deskmemo"));
    EXPECT_TRUE(std::filesystem::is_fifo(autostartEntryPath()));
}

TEST(AutostartQuoting, ReservedCharactersAreQuotedAndEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/deskmemo", "/usr/bin/deskmemo"},
        {"a b", "\"a b\""},
        {"$HOME", "\"\\$HOME\""},
        {"100%", "\"100%%\""},
        {"q\"x", "\"q\\\"x\""},
        {"", "\"\""},
    };
    // Each pair holds an input and its expected quoting; the empty input becomes two quotes.
    for (const auto& [in, out] : cases) EXPECT_EQ(quoteExecArgument(in), out) << in;
}
