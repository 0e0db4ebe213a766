// SPDX-License-Identifier: MIT
#include "shell/features/soundevents.h"

#include "platform/prompter.h"

namespace dm::app {
namespace {

// These names are registry key segments; the labels that soundEventLabel returns for display
// differ in spacing.
const char* eventName(SoundEvent event) {
    switch (event) {
    case SoundEvent::NewMemo: return "새메모";
    case SoundEvent::MemoReceived: return "메모받음";
    case SoundEvent::MemoDiscarded: return "메모버리기";
    case SoundEvent::Alarm: return "알람";
    }
    // This is reached only for a value outside the enum, which then gets an empty key segment.
    return "";
}
} // namespace

// For example, Alarm gives kSoundAppKey + "\\알람".
std::string soundEventKey(SoundEvent event) { return std::string(kSoundAppKey) + "\\" + eventName(event); }

std::string soundEventLabel(SoundEvent event) {
    switch (event) {
    case SoundEvent::NewMemo: return "새 메모";
    case SoundEvent::MemoReceived: return "메모 받음";
    case SoundEvent::MemoDiscarded: return "메모 버리기";
    case SoundEvent::Alarm: return "알람";
    }
    return {};
}

void registerSoundEvents(reg::Store& store) {
    // The alarm event's ".current" key serves as the marker that registration already happened; if
    // it exists, nothing is written and no notice is shown.
    if (store.keyExists(reg::Hive::CurrentUser, soundEventKey(SoundEvent::Alarm) + "\\.current")) return;
    // The application key and all four event keys are written in one update, so either all of them
    // are written or none are.
    const bool written = store.update(reg::Hive::CurrentUser, [](reg::HiveData& hive) {
        hive.setValue(kSoundAppKey, {"", reg::Type::String, "rur", 0});
        for (SoundEvent e : kSoundEvents) hive.ensureKey(soundEventKey(e) + "\\.current");
    });
    // On a failed write the error replaces the notice.
    if (!written) {
        showError("RegDB에 정보를 추가할 수 없습니다.");
        return;
    }
    showMessage(kSoundNotice);
}

std::string soundFileFor(const reg::Store& store, SoundEvent event) {
    std::string file;
    // Any result other than Ok, such as a missing key, yields an empty name, which plays nothing.
    if (store.getString(reg::Hive::CurrentUser, soundEventKey(event) + "\\.current", "", file) != reg::Result::Ok)
        return {};
    return file;
}

bool setSoundFiles(reg::Store& store, const std::array<std::string, kSoundEvents.size()>& files) {
    return store.update(reg::Hive::CurrentUser, [&](reg::HiveData& hive) {
        // files[i] belongs to kSoundEvents[i]: new memo, memo received, memo discarded, alarm.
        for (size_t i = 0; i < kSoundEvents.size(); ++i)
            hive.setValue(soundEventKey(kSoundEvents[i]) + "\\.current", {"", reg::Type::String, files[i], 0});
    });
}

void SoundPlayer::play(SoundEvent event) {
    // Stopping before the enabled check means that a play request with sounds switched off still
    // ends a looping alarm.
    m_backend.stop();
    if (!m_enabled) return;
    const std::string file = soundFileFor(m_store, event);
    // Only the alarm loops; an empty file name plays nothing.
    if (!file.empty()) m_backend.play(file, event == SoundEvent::Alarm);
}

} // namespace dm::app
