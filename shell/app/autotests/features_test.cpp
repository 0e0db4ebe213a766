// SPDX-License-Identifier: MIT
// The main frame drives the features' life: start in order (skipping the rest once the program
// ends), tick unless a dialog is open, settings changes until one ends the program, the tray
// menu's states from every feature, and the stop in reverse order with one exit report.
#include "platform/prompter.h"
#include "platform/qt/modalcounter.h"
#include "shell/app/autotests/apptestsupport.h"
#include "shell/app/mainframe.h"
#include "shell/settings/settings.h"
#include "testsupport/tempdir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
using namespace dm::app;

// Writes what happens to it into a shared journal, as "name:event".
struct JournalFeature : Feature {
    // The journal is held by reference, so it must outlive the feature; here it is the fixture's
    // member, which outlives every frame a test builds.
    JournalFeature(std::string name, std::vector<std::string>& journal) : name(std::move(name)), journal(journal) {}
    // Logging the destruction lets a test see that the frame destroys its features in the reverse
    // of the order they were added.
    ~JournalFeature() override { journal.push_back(name + ":destroyed"); }
    // The start entry is written before the hook runs, so an exit called from the hook comes after
    // this feature's own start in the journal, as "sounds:start" does before the stops.
    void start() override {
        journal.push_back(name + ":start");
        if (onStart) onStart();
    }
    // Logs every tick the frame lets through; ticks skipped under a dialog leave no entry.
    void tick() override { journal.push_back(name + ":tick"); }
    // The settings value itself is ignored; only the call and its order matter, and the hook runs
    // after the entry so an exit it starts is logged behind it.
    void settingsChanged(const dm::settings::Settings&) override {
        journal.push_back(name + ":settings");
        if (onSettings) onSettings();
    }
    // Only the features named "tray" and "sync" set a flag; every other one leaves the state
    // alone, so a test can see which features the frame asked.
    void trayMenuState(TrayMenuState& state) const override {
        if (name == "tray") state.absent = true;
        if (name == "sync") state.syncInstalled = true;
    }
    // Logs the stop, then reports a failure line through exitFailureLine only when a failure text
    // was set; an empty text reports nothing.
    void stop(std::vector<std::string>& failures) override {
        journal.push_back(name + ":stop");
        if (!failure.empty()) failures.push_back(exitFailureLine(name, failure));
    }
    std::string name;
    std::vector<std::string>& journal;
    // Both hooks are empty unless a test sets them, and each is checked before it is called.
    std::function<void()> onStart, onSettings;
    // Empty means the stop reports nothing; any other text becomes one exit-failure line.
    std::string failure;
};

// Each test builds its own frame in a temporary folder, with a scripted prompter catching every
// message the frame would show.
class FeatureLifeTest : public ::testing::Test {
protected:
    // The shared Qt application helper runs before any frame is built.
    void SetUp() override { dm::test::qtApp(); }
    // App home and data root both lie inside the temporary folder, the data root as its "DeskTop"
    // subfolder.
    std::unique_ptr<MainFrame> makeFrame() {
        ProgramContext context;
        context.appHome = dir.path();
        context.dataRoot = dir.path() / "DeskTop";
        return std::make_unique<MainFrame>(context);
    }
    // Returns the feature the frame now owns, so a test can set its hooks or failure text after
    // adding it and before create(); the reference lives as long as the frame.
    JournalFeature& add(MainFrame& frame, const std::string& name) {
        return frame.add(std::make_unique<JournalFeature>(name, journal));
    }
    // Hands back everything logged so far and empties the journal, so each check sees only the
    // events since the previous take.
    std::vector<std::string> take() { return std::exchange(journal, {}); }

    dm::test::TempDir dir;
    dm::ScriptedPrompter prompter;
    // Installs the scripted prompter for the fixture's lifetime; declared after it, so it is
    // destroyed first.
    dm::ScopedPrompter scope{prompter};
    std::vector<std::string> journal;
};

TEST_F(FeatureLifeTest, FeaturesStartAndTickInOrderAndStopAndGoInReverse) {
    auto frame = makeFrame();
    add(*frame, "settings");
    add(*frame, "tray");
    add(*frame, "desk");
    // Adding features only builds them; nothing starts until create().
    EXPECT_TRUE(journal.empty()) << "nothing runs while the features are being built";
    frame->create();
    EXPECT_EQ(take(), (std::vector<std::string>{"settings:start", "tray:start", "desk:start"}));

    frame->tick();
    EXPECT_EQ(take(), (std::vector<std::string>{"settings:tick", "tray:tick", "desk:tick"}));
    {
        // While this scope is open the modal count is above zero, which is what makes the frame
        // skip its tick.
        dm::qt::ModalScope dialog;
        frame->tick();
    }
    EXPECT_TRUE(take().empty()) << "no tick while a dialog waits for an answer";
    // Two calls to tick, one of them under the dialog, leave one tick run.
    EXPECT_EQ(frame->ticksRun(), 1);

    // Counts emissions of the frame's finished signal from here on.
    QSignalSpy finished(frame.get(), &MainFrame::finished);
    frame->exitProgram();
    EXPECT_EQ(finished.count(), 1);
    // Stop runs in the reverse of the adding order: desk, tray, settings.
    EXPECT_EQ(take(), (std::vector<std::string>{"desk:stop", "tray:stop", "settings:stop"}));
    // Neither a later shutdown nor a tick after the end reaches a feature again.
    frame->shutdown();
    frame->tick();
    EXPECT_TRUE(take().empty()) << "features stop once, and nothing ticks after the end";
    // Destroying the frame destroys its features, again last added first.
    frame.reset();
    EXPECT_EQ(take(), (std::vector<std::string>{"desk:destroyed", "tray:destroyed", "settings:destroyed"}));
}

// Exiting from inside a feature's start leaves the later features unstarted, yet all three are
// stopped.
TEST_F(FeatureLifeTest, AnEndDuringStartUpSkipsTheRestButStopsEveryFeature) {
    auto frame = makeFrame();
    add(*frame, "settings");
    // The exit comes from sounds' start hook, so desk never logs a start but still logs a stop.
    add(*frame, "sounds").onStart = [&] { frame->exitProgram(ExitCause::Request); };
    add(*frame, "desk");
    frame->create();
    EXPECT_TRUE(frame->shutDown());
    EXPECT_EQ(take(), (std::vector<std::string>{"settings:start", "sounds:start", "desk:stop", "sounds:stop",
                                                "settings:stop"}));
}

// A settings change goes through the features in adding order; an exit from one of them stops the
// rest before they hear of it.
TEST_F(FeatureLifeTest, SettingsChangesReachFeaturesInOrderUntilOneEndsTheProgram) {
    auto frame = makeFrame();
    add(*frame, "tray");
    // Exiting from this feature's settings hook keeps addressbook from receiving the change; it is
    // only stopped.
    add(*frame, "settingsdialog").onSettings = [&] { frame->exitProgram(); }; // a restart
    add(*frame, "addressbook");
    frame->create();
    // Drops the start entries so the check below sees only what the settings change caused.
    take();
    frame->settingsChanged(dm::settings::Settings{});
    EXPECT_EQ(take(), (std::vector<std::string>{"tray:settings", "settingsdialog:settings", "addressbook:stop",
                                                "settingsdialog:stop", "tray:stop"}));
}

// The state is asked of every feature: after "sync" is added, the flag from "tray" is still set
// alongside the new one.
TEST_F(FeatureLifeTest, TrayMenuStateComesFromEveryFeature) {
    auto frame = makeFrame();
    add(*frame, "tray");
    EXPECT_TRUE(frame->trayMenuState().absent);
    EXPECT_FALSE(frame->trayMenuState().syncInstalled);
    add(*frame, "sync");
    EXPECT_TRUE(frame->trayMenuState().absent);
    EXPECT_TRUE(frame->trayMenuState().syncInstalled);
}

// For every exit cause the failures are gathered, but only a user's exit shows them in a message.
TEST_F(FeatureLifeTest, WhatFeaturesCouldNotSaveMakesOneMessageOnlyWhenTheUserEnds) {
    for (ExitCause cause : {ExitCause::User, ExitCause::Request, ExitCause::Signal, ExitCause::Session}) {
        // The prompter is shared by all iterations, so it is cleared for each cause.
        prompter.clear();
        auto frame = makeFrame();
        // Two features fail at stop; their lines come back in stop order, the later-added first,
        // and the newline inside a message turns into a space, as the expected list shows.
        add(*frame, "설정").failure = "RegDB에 정보를 추가할 수 없습니다.";
        add(*frame, "메모").failure = "파일을\n저장할 수 없습니다.";
        add(*frame, "tray");
        frame->create();
        frame->exitProgram(cause);
        // A second exit call adds no second set of lines and no second message.
        frame->exitProgram(cause); // asked twice: still one report
        EXPECT_EQ(frame->exitFailures(),
                  (std::vector<std::string>{"메모: 파일을 저장할 수 없습니다.", "설정: RegDB에 정보를 추가할 수 없습니다."}));
        // Request, signal and session ends record the failures but show nothing.
        if (cause != ExitCause::User) {
            EXPECT_TRUE(prompter.prompts().empty()) << int(cause);
            continue;
        }
        // The user's exit shows one message with the Stop icon, containing each failure line.
        ASSERT_EQ(prompter.prompts().size(), 1u);
        EXPECT_EQ(prompter.prompts()[0].icon, dm::PromptIcon::Stop);
        EXPECT_NE(prompter.texts()[0].find("메모: 파일을 저장할 수 없습니다."), std::string::npos);
    }
}

// Commands reach their handlers through the frame's router while it runs, and not after the end.
TEST_F(FeatureLifeTest, CommandsGoThroughTheRouterUntilTheEnd) {
    auto frame = makeFrame();
    int memos = 0;
    // Handlers are registered before create(); the two add different amounts so the total shows
    // which ran.
    frame->commands().handle(Command::NewTextMemo, [&] { ++memos; });
    frame->commands().handle(Command::NewMemoAtMouse, [&] { memos += 10; });
    frame->create();
    // 1001 adds 1 and 1002 adds 10, giving 11: each of the two codes ran its command once.
    frame->externalApi(1001);
    frame->externalApi(1002);
    frame->externalApi(1003); // other codes do nothing, not even a message
    EXPECT_EQ(memos, 11);
    EXPECT_TRUE(prompter.prompts().empty());
    // A command with no handler shows one message saying the function is not yet available.
    frame->execute(Command::OpenChat);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"아직 사용할 수 없는 기능입니다."});
    frame->exitProgram();
    // After the exit the router no longer dispatches: the count stays at 11.
    frame->execute(Command::NewTextMemo);
    EXPECT_EQ(memos, 11);
}

} // namespace
