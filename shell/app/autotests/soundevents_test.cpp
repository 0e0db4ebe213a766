// SPDX-License-Identifier: MIT
#include "shell/app/soundevents.h"
#include "platform/prompter.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
using namespace dm::app;
using dm::reg::Hive;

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
    ASSERT_EQ(prompter.texts(), std::vector<std::string>{"소리는 '제어판-소리'의 'rur'에서 지정하여 주시기 바랍니다."});
    std::string appName;
    EXPECT_EQ(store.getString(Hive::CurrentUser, kSoundAppKey, "", appName), dm::reg::Result::Ok);
    EXPECT_EQ(appName, "rur");
    for (const char* e : {"새메모", "메모받음", "메모버리기", "알람"})
        EXPECT_TRUE(store.keyExists(Hive::CurrentUser, std::string(kSoundAppKey) + "\\" + e + "\\.current")) << e;
    registerSoundEvents(store);
    EXPECT_EQ(prompter.prompts().size(), 1u);
}

TEST(SoundEvents, RegistryThatCannotBeWrittenIsReported) {
    dm::test::TempDir dir;
    std::filesystem::create_directories(dir / "blocked");
    std::filesystem::permissions(dir / "blocked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    dm::reg::Store store(dir / "blocked/registry");
    dm::ScriptedPrompter prompter;
    dm::ScopedPrompter scope(prompter);
    registerSoundEvents(store);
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
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"stop", "play /snd/alarm.wav loop", "stop", "play /snd/new.wav",
                                                       "stop", "stop"}));
}

} // namespace
