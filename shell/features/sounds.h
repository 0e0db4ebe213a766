// SPDX-License-Identifier: MIT
// The program's sound events as features use them; the sound feature implements it.
#pragma once

#include "shell/features/soundevents.h"

class QWidget;

namespace dm::app {

class Sounds {
public:
    virtual ~Sounds() = default;
    // Stops any sound, then plays the event's file while sounds are on (the alarm loops).
    virtual void play(SoundEvent event) = 0;
    virtual void stop() = 0;
    // "소리 변경": the chooser of event sounds over `parent` (a dialog, or none); its result.
    virtual int openChooser(QWidget* parent) = 0;
};

} // namespace dm::app
