// SPDX-License-Identifier: MIT
// The desktop's memo hosting on its own, without the main frame: the commands it registers, the
// sound of a new memo, commands of the memo windows handed to the router, the memos of the shown
// folder at start and the save at the end.
#include "platform/fileutil.h"
#include "platform/prompter.h"
#include "platform/registry.h"
#include "shell/features/commandrouter.h"
#include "shell/features/memodesk.h"
#include "shell/features/sounds.h"
#include "shell/features/usersettings.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/qtapp.h"
#include "testsupport/tempdir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {
using namespace dm::app;
using dm::memowindow::MemoCommand;
using dm::memowindow::MemoWindow;

struct RecordingSounds : Sounds {
    std::vector<SoundEvent> played;
    int stops = 0;
    void play(SoundEvent event) override { played.push_back(event); }
    void stop() override { ++stops; }
    int openChooser(QWidget*) override { return 0; }
};

class MemoDeskTest : public ::testing::Test {
protected:
    void SetUp() override {
        dm::test::qtApp();
        context.appHome = dir.path() / "home";
        context.dataRoot = context.appHome / "DeskTop";
        std::filesystem::create_directories(context.dataRoot / "업무");
        settings.setShownFolder("업무");
        settings.setIdentity("홍길동", "gildong");
    }
    std::unique_ptr<MemoDesk> makeDesk(CommandRouter& router) {
        return std::make_unique<MemoDesk>(context, settings, registry, router, sounds);
    }

    dm::test::TempDir dir;
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scope{prompter};
    dm::reg::Store registry{dir.path() / "registry"};
    UserSettings settings{registry, dm::settings::Settings{}};
    ProgramContext context;
    RecordingSounds sounds;
};

TEST_F(MemoDeskTest, ItsCommandsMakeShowAndHideMemosAndMemoWindowsReachTheRouter) {
    CommandRouter router;
    auto desk = makeDesk(router);
    desk->start();
    EXPECT_EQ(desk->shownFolder(), context.dataRoot / "업무");
    for (Command c : {Command::NewTextMemo, Command::NewMemoAtMouse, Command::ShowAllMemos, Command::HideAllMemos})
        EXPECT_TRUE(router.handles(c)) << int(c);

    router.execute(Command::NewTextMemo);
    ASSERT_EQ(desk->memoWindows().size(), 1u);
    MemoWindow& first = *desk->memoWindows()[0];
    EXPECT_TRUE(first.isVisible());
    EXPECT_EQ(sounds.played, std::vector<SoundEvent>{SoundEvent::NewMemo});

    router.execute(Command::HideAllMemos);
    EXPECT_FALSE(first.isVisible());
    EXPECT_TRUE(first.memo().state.hidden);
    router.execute(Command::ShowAllMemos);
    EXPECT_TRUE(first.isVisible());

    // A memo window's own commands go through the router: its new memo is the desk's, the rest
    // answer until their feature registers.
    desk->memoCommand(first, MemoCommand::NewMemo);
    EXPECT_EQ(desk->memoWindows().size(), 2u);
    EXPECT_TRUE(prompter.prompts().empty());
    desk->memoCommand(first, MemoCommand::Discard);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"아직 사용할 수 없는 기능입니다."});
    int sent = 0;
    router.handle(MemoCommand::Send, [&](MemoWindow& from) { sent += &from == &first; });
    desk->memoCommand(first, MemoCommand::Send);
    EXPECT_EQ(sent, 1);
}

TEST_F(MemoDeskTest, StopSavesEveryMemoAndTheNextDeskOpensThem) {
    {
        CommandRouter router;
        auto desk = makeDesk(router);
        desk->start();
        MemoWindow* w = desk->newTextMemo(false);
        ASSERT_NE(w, nullptr);
        w->setText(QStringLiteral("회의 자료"));
        QSignalSpy closed(desk.get(), &MemoDesk::memoClosed);
        desk->newTextMemo(false);
        desk->closeMemo(*desk->memoWindows()[1]);
        EXPECT_EQ(closed.count(), 1);
        std::vector<std::string> failures;
        desk->stop(failures);
        EXPECT_TRUE(failures.empty());
        EXPECT_TRUE(desk->memoWindows().empty()) << "the windows close at the end";
        desk->stop(failures); // a second stop is harmless
        EXPECT_EQ(dm::listMatchingFiles(context.dataRoot / "업무", "DRP*.DRD").size(), 1u);
    }
    CommandRouter router;
    auto desk = makeDesk(router);
    EXPECT_TRUE(desk->memoWindows().empty()) << "nothing is loaded before start";
    desk->start();
    ASSERT_EQ(desk->memoWindows().size(), 1u);
    EXPECT_EQ(desk->memoWindows()[0]->text(), QStringLiteral("회의 자료"));
    EXPECT_EQ(sounds.played.size(), 2u) << "loading plays no sound";
}

// A save that failed on a full disk is told once; the ticks then write the memo again without a
// message until there is room, so it does not wait for its next change (or the end) to be kept.
TEST_F(MemoDeskTest, AMemoThatFailedToSaveIsWrittenByALaterTickWithoutAnotherMessage) {
    CommandRouter router;
    auto desk = makeDesk(router);
    desk->start();
    MemoWindow* w = desk->newTextMemo(false);
    ASSERT_NE(w, nullptr);
    w->setText(QStringLiteral("디스크가 찼을 때 쓴 메모"));
    MemoWindow* closed = desk->newTextMemo(false);
    closed->setText(QStringLiteral("닫힌 메모"));
    prompter.clear();
    {
        dm::test::FileSizeLimit full(64);
        EXPECT_FALSE(desk->saveMemo(*w));
        EXPECT_FALSE(desk->saveMemo(*closed));
        EXPECT_EQ(prompter.prompts().size(), 2u);
        desk->closeMemo(*closed); // forgotten with its window
        desk->tick();
        EXPECT_EQ(prompter.prompts().size(), 2u) << "the retry says nothing";
    }
    const auto files = [&] { return dm::listMatchingFiles(context.dataRoot / "업무", "DRP*.DRD"); };
    EXPECT_TRUE(files().empty());
    desk->tick();
    ASSERT_EQ(files().size(), 1u);
    EXPECT_EQ(files()[0], w->path().filename().string());
    EXPECT_FALSE(w->isModified());
    EXPECT_EQ(prompter.prompts().size(), 2u);
}

TEST_F(MemoDeskTest, ADeskThatStoppedOrNeverStartedStillClosesItsWindows) {
    CommandRouter router;
    auto desk = makeDesk(router);
    QPointer<MemoWindow> w = desk->newTextMemo(false);
    ASSERT_TRUE(w);
    desk.reset();
    EXPECT_FALSE(w) << "destroying the desk closes its windows";
}

} // namespace
