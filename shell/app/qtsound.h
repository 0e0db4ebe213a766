// SPDX-License-Identifier: MIT
// Sound events played with Qt Multimedia. No audio device means silence, never an error.
#pragma once

#include "shell/features/soundevents.h"

#include <memory>

class QSoundEffect;

namespace dm::app {

class QtSoundBackend : public SoundBackend {
public:
    QtSoundBackend();
    ~QtSoundBackend() override;
    void play(const std::string& file, bool loop) override;
    void stop() override;

private:
    std::unique_ptr<QSoundEffect> m_effect; // made at the first sound
};

} // namespace dm::app
