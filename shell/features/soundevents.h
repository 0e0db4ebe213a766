// SPDX-License-Identifier: MIT
// Sound events: one registry key per event under AppEvents\Schemes\Apps\deskmemo of the current
// user, whose ".current" sub-key names the WAV file to play. The player stops any sound before
// the next, plays only while sounds are switched on, and loops the alarm until the next sound.
#pragma once

#include "platform/registry.h"

#include <array>
#include <string>

namespace dm::app {

enum class SoundEvent { NewMemo, MemoReceived, MemoDiscarded, Alarm };
inline constexpr std::array<SoundEvent, 4> kSoundEvents{SoundEvent::NewMemo, SoundEvent::MemoReceived,
                                                       SoundEvent::MemoDiscarded, SoundEvent::Alarm};

inline constexpr const char* kSoundAppKey = "AppEvents\\Schemes\\Apps\\deskmemo";
std::string soundEventKey(SoundEvent event); // kSoundAppKey + "\\새메모" ...

std::string soundEventLabel(SoundEvent event); // "새 메모" ..., as the sound chooser lists them

// The first-start notice: where sounds are chosen (the program's own sound chooser).
inline constexpr const char* kSoundNotice = "소리는 '설정 - 환경 - 소리 변경...'에서 지정하여 주시기 바랍니다.";

// At start-up: when the alarm event's ".current" key is missing, creates the application key
// (default value "rur", the name Windows desktops register) and the four event keys with their
// ".current" sub-keys, and tells the user where sounds are chosen (kSoundNotice); a failed write
// shows "RegDB에 정보를 추가할 수 없습니다.".
void registerSoundEvents(reg::Store& store);

// The file an event plays: the default value of its ".current" key (empty when none).
std::string soundFileFor(const reg::Store& store, SoundEvent event);
// Stores the files of all events in one write (an empty name: no sound); false when the
// registry cannot be written.
bool setSoundFiles(reg::Store& store, const std::array<std::string, kSoundEvents.size()>& files);

// What actually makes the noise; the desktop uses Qt Multimedia, tests record the calls.
class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    virtual void play(const std::string& file, bool loop) = 0;
    virtual void stop() = 0;
};

class SoundPlayer {
public:
    SoundPlayer(const reg::Store& store, SoundBackend& backend) : m_store(store), m_backend(backend) {}
    void setEnabled(bool on) { m_enabled = on; } // the `Sound` setting
    // Stops any sound first (even with sounds off), then plays the event's file if there is one.
    void play(SoundEvent event);
    void stop() { m_backend.stop(); }

private:
    const reg::Store& m_store;
    SoundBackend& m_backend;
    bool m_enabled = true;
};

} // namespace dm::app
