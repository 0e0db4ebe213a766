// SPDX-License-Identifier: MIT
// The tray icon as a feature: it shows once start-up has got that far, takes the absent icon
// from the settings, hands its menu items and clicks to the command router, and goes at the end.
// Its own items: "부재중 상태(&B)" (ToggleAbsent) and a second start's request (RunAgain).
#pragma once

#include "shell/app/trayicon.h"
#include "shell/features/feature.h"
#include "shell/features/programcontrol.h"

namespace dm::app {

class CommandRouter;
class UserSettings;

class TrayFeature : public Feature {
public:
    TrayFeature(const ProgramContext& context, UserSettings& settings, CommandRouter& commands);

    TrayIcon& icon() { return m_icon; }

    void start() override;
    void settingsChanged(const settings::Settings& before) override;
    void trayMenuState(TrayMenuState& state) const override;
    void stop(std::vector<std::string>& failures) override;

private:
    void setAbsent(bool absent);

    const ProgramContext& m_context;
    UserSettings& m_settings;
    TrayIcon m_icon;
};

} // namespace dm::app
