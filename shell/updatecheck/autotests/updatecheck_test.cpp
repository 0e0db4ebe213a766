// SPDX-License-Identifier: MIT
// The update check at start-up against a local update server: message 170 for a newer version
// and nothing for the same one, the first interval, and the end of the program when the
// updater starts.
#include "platform/oledate.h"
#include "platform/prompter.h"
#include "platform/registry.h"
#include "testsupport/eventloop.h"
#include "testsupport/qtapp.h"
#include "shell/features/programcontrol.h"
#include "shell/updatecheck/updatecheck.h"
#include "testsupport/tempdir.h"
#include "testsupport/updateserver.h"
#include "update/velupdate.h"

#include <QCryptographicHash>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

using dm::reg::Hive;
namespace fs = std::filesystem;

// The product key shared by both hives: the install data sit under LocalMachine, and Interval and
// LastUpdate are read under CurrentUser.
const std::string kKey = dm::update::productKeyPath("DESKMEMO");

// The program around the check: records how it was asked to end.
struct RecordingProgram : dm::app::ProgramControl {
    // Every exit request is recorded, and shuttingDown becomes true after the first one.
    std::vector<dm::app::ExitCause> exits;
    void exitProgram(dm::app::ExitCause cause) override { exits.push_back(cause); }
    bool restartProgram() override { return false; }
    bool shuttingDown() const override { return !exits.empty(); }
    void settingsChanged(const dm::settings::Settings&) override {}
};

class UpdateCheckTest : public ::testing::Test {
protected:
    // Registry and data folders are pointed at the temporary dir through environment variables
    // before any test runs. Member order matters: dir is built before store, and check is built
    // last, with store, program and prompter.
    void SetUp() override {
        dm::test::qtApp();
        setenv("VANTREL_REGISTRY", (dir / "registry").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        // The installed program carries 1.2.9.0.
        ASSERT_TRUE(store.setString(Hive::LocalMachine, kKey, "Path", VERSIONED_PROGRAM));
        ASSERT_TRUE(store.setString(Hive::LocalMachine, kKey, "Name", "deskmemo"));
        // The check URL points at the local server, which answers by product name, as the replies
        // set for "deskmemo" and "velupdate2" show.
        ASSERT_TRUE(store.setString(Hive::LocalMachine, dm::update::kServiceKey, "CheckUrl", server.url("/%s/check.php")));
    }
    void TearDown() override {
        unsetenv("VANTREL_REGISTRY");
        unsetenv("XDG_DATA_HOME");
    }
    void offer(const std::string& version) {
        server.setReply("deskmemo", "<VELUPDATE RES=\"ACK\"><VER>" + version + "</VER></VELUPDATE>");
    }
    // days starts at 0, so a value getDword does not deliver reads as 0.
    uint32_t interval() {
        uint32_t days = 0;
        store.getDword(Hive::CurrentUser, kKey, "Interval", days);
        return days;
    }

    dm::test::TempDir dir;
    dm::reg::Store store{dir / "registry"};
    dm::test::UpdateServer server;
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scoped{prompter};
    RecordingProgram program;
    dm::app::UpdateCheck check{store, program, prompter};
};

TEST_F(UpdateCheckTest, ANewerVersionIsOfferedAndNoCarriesOn) {
    offer("1.2.10");
    prompter.queueAnswer(dm::PromptAnswer::No);
    EXPECT_FALSE(check.run());
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{dm::app::kUpdateQuestion});
    EXPECT_EQ(interval(), 10u); // the first interval of a user who never chose one
    EXPECT_TRUE(store.get(Hive::CurrentUser, kKey, "LastUpdate").has_value());
}

// An equal version asks nothing and keeps an interval of 30 that the user chose; a second run
// straight after does not contact the server.
TEST_F(UpdateCheckTest, TheSameVersionAsksNothingAndAChosenIntervalStays) {
    offer("1.2.9.0");
    ASSERT_TRUE(store.setDword(Hive::CurrentUser, kKey, "Interval", 30));
    EXPECT_FALSE(check.run());
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_EQ(server.checks(), 1);
    EXPECT_EQ(interval(), 30u);
    // Checked just now: the next start asks the server nothing.
    EXPECT_FALSE(check.run());
    EXPECT_EQ(server.checks(), 1);
}

// After Yes to the product question, the library asks its own question about fetching the updater
// through the prompter the test installed; No there leaves nothing downloaded.
TEST_F(UpdateCheckTest, TheLibrarysOwnQuestionReachesTheProgramsPrompter) {
    // No updater yet, and a newer one on the server: before fetching it the library asks.
    offer("1.2.10");
    server.setReply("velupdate2", "<VELUPDATE RES=\"ACK\"><VER>1.0.0.0</VER></VELUPDATE>");
    prompter.queueAnswer(dm::PromptAnswer::Yes); // message 170
    prompter.queueAnswer(dm::PromptAnswer::No);  // not now
    EXPECT_FALSE(check.run());
    ASSERT_EQ(prompter.prompts().size(), 2u) << "the library asked through its own copy of the service";
    EXPECT_EQ(prompter.texts()[1].rfind("업데이트 프로그램을 인터넷에서 받아 실행합니다.", 0), 0u) << prompter.texts()[1];
    EXPECT_FALSE(fs::exists(dir / "data/Vantrel/VelUpdate2/velupdate2")) << "nothing fetched after No";
}

TEST_F(UpdateCheckTest, YesStartsTheUpdaterAndEndsTheProgram) {
    offer("1.2.10");
    server.setReply("velupdate2", "<VELUPDATE RES=\"ACK\"><VER>1.0.0.0</VER></VELUPDATE>");
    const fs::path updater = dir / "data/Vantrel/VelUpdate2/velupdate2";
    const fs::path marker = dir / "updater-ran";
    fs::create_directories(updater.parent_path());
    // The fake updater writes its first argument to the marker file, so the test can see what the
    // check launched it with.
    std::ofstream(updater) << "#!/bin/sh\necho \"$1\" > '" << marker.string() << "'\n";
    // Without execute permission the updater could not be started.
    fs::permissions(updater, fs::perms::owner_all);
    prompter.queueAnswer(dm::PromptAnswer::Yes);

    QSignalSpy ended(&check, &dm::app::UpdateCheck::updaterStarted);
    check.start();
    // start only queues the check on the event loop, so nothing has been emitted right after it
    // returns.
    EXPECT_TRUE(ended.isEmpty()) << "the check runs from the event loop, after start-up";
    EXPECT_TRUE(dm::test::spinUntil([&] { return !ended.isEmpty(); }, 10000));
    // Starting the updater asks the program to end once, with ExitCause::User.
    EXPECT_EQ(program.exits, std::vector<dm::app::ExitCause>{dm::app::ExitCause::User});
    EXPECT_TRUE(dm::test::spinUntil([&] { return fs::exists(marker) && fs::file_size(marker) > 0; }, 5000));
    std::string argument;
    std::ifstream(marker) >> argument;
    EXPECT_EQ(argument, "DESKMEMO");
}

} // namespace
