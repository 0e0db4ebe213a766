// SPDX-License-Identifier: MIT
// The text-format bar as a feature of the desktop program: "서식 도구(&F)" turns it on and off,
// it follows the memo window that became active last (the memo desk tells it, and tells it when
// the format at that memo's caret changes), and its state (shown, floating, where it floats)
// comes from the settings at start and goes back into them at the end.
#pragma once

#include "shell/features/feature.h"
#include "shell/formatbar/formatbar.h"

#include <memory>

namespace dm::app {
class CommandRouter;
class MemoDesk;
class UserSettings;
} // namespace dm::app

namespace dm::formatbar {

class FormatBarFeature : public app::Feature {
public:
    FormatBarFeature(app::UserSettings& settings, app::MemoDesk& desk, app::CommandRouter& commands);
    ~FormatBarFeature() override;

    FormatBar& bar() { return *m_bar; }

    // app::Feature
    void start() override;
    void trayMenuState(app::TrayMenuState& state) const override;
    void stop(std::vector<std::string>& failures) override;

private:
    void toggle();

    app::UserSettings& m_settings;
    app::MemoDesk& m_desk;
    std::unique_ptr<FormatBar> m_bar;
    bool m_stopped = false;
};

} // namespace dm::formatbar
