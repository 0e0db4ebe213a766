// SPDX-License-Identifier: MIT
#include "shell/app/soundchooser.h"
#include "shell/features/soundevents.h"
#include "shell/app/autotests/apptestsupport.h"
#include "platform/prompter.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

#include <unistd.h>

namespace {
using namespace dm::app;
using dm::reg::Hive;

// Tests sound-event registration, playback and the chooser dialog against a registry store kept in
// a temporary directory, using a backend that records calls as strings instead of making sound.
// Each test writes per-event ".current" values under soundEventKey and checks what SoundPlayer or
// SoundChooser sends to the backend. Each recorded string holds the file and the loop flag, so one
// vector comparison checks both the order and the arguments. ScopedPrompter routes user notices to
// a ScriptedPrompter, so the shown texts can be compared exactly.
struct RecordingBackend : SoundBackend {
    std::vector<std::string> calls;
    void play(const std::string& file, bool loop) override { calls.push_back("play " + file + (loop ? " loop" : "")); }
    void stop() override { calls.push_back("stop"); }
};

TEST(SoundEvents, RegisteredOnceWithTheUserNotice) {
    dm::test::TempDir dir;
    dm::reg::Store store(dir.path());
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scope(prompter);
    registerSoundEvents(store);
    // The first registration must show exactly this one notice and nothing else.
    ASSERT_EQ(prompter.texts(), std::vector<std::string>{"소리는 '설정 - 환경 - 소리 변경...'에서 지정하여 주시기 바랍니다."});
    std::string appName; // the name Windows desktops register stays in the store
    EXPECT_EQ(store.getString(Hive::CurrentUser, kSoundAppKey, "", appName), dm::reg::Result::Ok);
    EXPECT_EQ(appName, "rur");
    for (const char* e : {"새메모", "메모받음", "메모버리기", "알람"})
        EXPECT_TRUE(store.keyExists(Hive::CurrentUser, std::string(kSoundAppKey) + "\\" + e + "\\.current")) << e;
    // A second registration must not prompt again, so the prompt count stays at one.
    registerSoundEvents(store);
    EXPECT_EQ(prompter.prompts().size(), 1u);
}

TEST(SoundEvents, RegistryThatCannotBeWrittenIsReported) {
    dm::test::TempDir dir;
    std::filesystem::create_directories(dir / "blocked");
    // Read and execute without write means the store cannot create its registry inside this
    // directory.
    std::filesystem::permissions(dir / "blocked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Root ignores permission bits, so the write would succeed and the expected failure would
    // never appear.
    if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    dm::reg::Store store(dir / "blocked/registry");
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scope(prompter);
    registerSoundEvents(store);
    // The failed write is reported through the prompter, and this notice is the only text shown.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"RegDB에 정보를 추가할 수 없습니다."});
}

TEST(SoundEvents, PlayerStopsFirstPlaysOnlyWhenOnAndLoopsTheAlarm) {
    dm::test::TempDir dir;
    dm::reg::Store store(dir.path());
    store.setString(Hive::CurrentUser, soundEventKey(SoundEvent::NewMemo) + "\\.current", "", "/snd/new.wav");
    store.setString(Hive::CurrentUser, soundEventKey(SoundEvent::Alarm) + "\\.current", "", "/snd/alarm.wav");
    RecordingBackend backend;
    SoundPlayer player(store, backend);
    player.play(SoundEvent::Alarm);
    player.play(SoundEvent::NewMemo);
    player.play(SoundEvent::MemoReceived); // no file chosen: silence after stopping
    player.setEnabled(false);
    player.play(SoundEvent::Alarm);        // sounds off: still stops a playing sound
    // Every play starts with a stop. The alarm is looped and the new memo is not. MemoReceived has
    // no file, so it gives only a stop. With sounds disabled, playing still gives a stop, which
    // makes six calls.
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"stop", "play /snd/alarm.wav loop", "stop", "play /snd/new.wav",
                                                       "stop", "stop"}));
}

TEST(SoundChooser, PicksHearsAndStoresAFilePerEvent) {
    dm::test::qtApp();
    dm::test::TempDir dir;
    dm::reg::Store store(dir.path());
    store.setString(Hive::CurrentUser, soundEventKey(SoundEvent::NewMemo) + "\\.current", "", "/snd/new.wav");
    RecordingBackend backend;
    {
        SoundChooser chooser(store, backend);
        ASSERT_EQ(chooser.events()->topLevelItemCount(), 4);
        EXPECT_EQ(chooser.events()->topLevelItem(3)->text(0), QStringLiteral("알람"));
        EXPECT_EQ(chooser.fileOf(SoundEvent::NewMemo), QStringLiteral("/snd/new.wav"));
        // Selecting the fourth item, the alarm, makes browse assign the asked file to Alarm. The
        // file asker replaces the real file dialog.
        chooser.events()->setCurrentItem(chooser.events()->topLevelItem(3));
        chooser.setFileAsker([](const QString&) { return QStringLiteral("/snd/alarm.wav"); });
        chooser.browse();
        EXPECT_EQ(chooser.fileOf(SoundEvent::Alarm), QStringLiteral("/snd/alarm.wav"));
        chooser.playSelected(); // the alarm heard once, not looped
        chooser.setFileOf(SoundEvent::NewMemo, QString());
        // Rejecting throws away both edits, so the store keeps the original NewMemo file and has
        // no Alarm file.
        chooser.reject();       // nothing stored, the sound stopped
        EXPECT_EQ(soundFileFor(store, SoundEvent::Alarm), "");
        EXPECT_EQ(soundFileFor(store, SoundEvent::NewMemo), "/snd/new.wav");
        // playSelected gives a stop and then a play without looping, and reject gives the final
        // stop.
        EXPECT_EQ(backend.calls, (std::vector<std::string>{"stop", "play /snd/alarm.wav", "stop"}));
    }
    // The first chooser has been destroyed when its block ends, so this one starts from the
    // store's values again.
    SoundChooser chooser(store, backend);
    chooser.setFileOf(SoundEvent::Alarm, QStringLiteral("/snd/alarm.wav"));
    chooser.setFileOf(SoundEvent::NewMemo, QString());
    // Accepting writes every event, and the empty file clears NewMemo in the store.
    chooser.accept();
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(soundFileFor(store, SoundEvent::Alarm), "/snd/alarm.wav");
    EXPECT_EQ(soundFileFor(store, SoundEvent::NewMemo), "");
    // The player plays what was chosen.
    backend.calls.clear();
    SoundPlayer player(store, backend);
    player.play(SoundEvent::Alarm);
    // A fresh player reads the stored alarm file and loops it.
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"stop", "play /snd/alarm.wav loop"}));
}

} // namespace
