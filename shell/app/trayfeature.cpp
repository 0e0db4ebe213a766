// SPDX-License-Identifier: MIT
#include "shell/app/trayfeature.h"

#include "shell/features/commandrouter.h"
#include "shell/features/usersettings.h"

namespace dm::app {

TrayFeature::TrayFeature(const ProgramContext& context, UserSettings& settings, CommandRouter& commands)
    : m_context(context), m_settings(settings) {
    // Menu choices and clicks from the icon become router commands; with the icon as context, the
    // connection ends with the icon.
    QObject::connect(&m_icon, &TrayIcon::commandRequested, &m_icon, [&commands](Command c) { commands.execute(c); });
    // The toggle starts from the stored setting, not from what the icon shows.
    commands.handle(Command::ToggleAbsent, [this] { setAbsent(!m_settings.values().sleep); });
    commands.handle(Command::RunAgain, [this] { m_icon.readd(); });
    // The icon takes its state now, though it appears only in start().
    m_icon.setAbsent(m_settings.values().sleep);
    m_icon.setClickOpensManager(m_settings.values().autoManager);
}

void TrayFeature::start() {
    // The port is set before add(), so the shown icon has the right tooltip.
    m_icon.setPort(m_context.port);
    // A missing tray host is no reason to stop: the icon appears when a host starts.
    m_icon.add();
}

void TrayFeature::setAbsent(bool absent) {
    // The setting is changed first, then the icon follows it.
    m_settings.setAbsent(absent);
    m_icon.setAbsent(absent);
}

void TrayFeature::settingsChanged(const settings::Settings&) {
    m_icon.setAbsent(m_settings.values().sleep);
    m_icon.setClickOpensManager(m_settings.values().autoManager);
}

// Supplies the absent check mark and, through serverUse, whether the server items are enabled.
void TrayFeature::trayMenuState(TrayMenuState& state) const {
    state.absent = m_settings.values().sleep;
    state.serverUse = m_settings.values().serverUse;
}

void TrayFeature::stop(std::vector<std::string>&) {
    // Timers stop before removal, so neither the hold timer nor the host watch acts during or
    // after the end.
    m_icon.stopTimers();
    m_icon.remove();
}

} // namespace dm::app
