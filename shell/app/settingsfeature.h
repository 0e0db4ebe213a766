// SPDX-License-Identifier: MIT
// "설정(&O)...": the settings dialog, modal. When it is confirmed the new settings replace the
// running ones and every feature hears of it (ProgramControl::settingsChanged); a restart the
// dialog asked for (network use or port changed) comes at this feature's turn, so the features
// before it have applied the settings and those after it are not bothered.
#pragma once

#include "shell/features/feature.h"
#include "shell/features/programcontrol.h"

namespace dm::reg {
class Store;
}

namespace dm::app {

class CommandRouter;
class Sounds;
class UserSettings;

class SettingsFeature : public Feature {
public:
    SettingsFeature(const ProgramContext& context, UserSettings& settings, reg::Store& registry, Sounds& sounds,
                    ProgramControl& program, CommandRouter& commands);

    void open();

    void settingsChanged(const settings::Settings& before) override;

private:
    const ProgramContext& m_context;
    UserSettings& m_settings;
    reg::Store& m_registry;
    Sounds& m_sounds;
    ProgramControl& m_program;
    bool m_restartRequested = false;
};

} // namespace dm::app
