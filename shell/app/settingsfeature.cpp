// SPDX-License-Identifier: MIT
#include "shell/app/settingsfeature.h"

#include "platform/qt/modalcounter.h"
#include "shell/features/commandrouter.h"
#include "shell/features/sounds.h"
#include "shell/features/usersettings.h"
#include "shell/settingsui/settingsdialog.h"

#include <QSysInfo>

namespace dm::app {

// The router's handler captures `this`; the context, settings, registry, sounds and program are
// held by reference and must outlive the feature.
SettingsFeature::SettingsFeature(const ProgramContext& context, UserSettings& settings, reg::Store& registry,
                                 Sounds& sounds, ProgramControl& program, CommandRouter& commands)
    : m_context(context), m_settings(settings), m_registry(registry), m_sounds(sounds), m_program(program) {
    commands.handle(Command::Settings, [this] { open(); });
}

void SettingsFeature::open() {
    // Built afresh at each opening, so the host name and the address are current.
    settingsui::SettingsContext context;
    context.store = &m_registry;
    context.environment = m_context.environment;
    context.computerName = QSysInfo::machineHostName().toStdString();
    context.ipAddress = m_context.ownAddress;
    context.appHome = m_context.appHome;
    context.executable = m_context.programPath.string();
    // An autostarted program gets --home with this instance's folder, so it uses the same data.
    context.autostartArguments = {"--home", m_context.appHome.string()};
    settingsui::SettingsDialog dialog(m_settings.values(), context);
    QObject::connect(&dialog, &settingsui::SettingsDialog::soundSettingsRequested, &dialog,
                     [this, &dialog] { m_sounds.openChooser(&dialog); });
    int result = QDialog::Rejected;
    {
        // While this scope lives the dialog counts as modal; the tray icon checks that count and
        // refuses its menu and clicks meanwhile.
        qt::ModalScope modal;
        result = dialog.exec();
    }
    // Nothing is applied when the dialog was cancelled or when the program began to end while it
    // was open.
    if (result != QDialog::Accepted || m_program.shuttingDown()) return;
    // The old values are copied before they are replaced, so features can compare old with new.
    const settings::Settings before = m_settings.values();
    m_settings.replace(dialog.settings()); // the dialog has saved them
    // Only remembered here: the restart happens in settingsChanged, at this feature's turn in the
    // broadcast that follows.
    m_restartRequested = dialog.restartRequested();
    m_program.settingsChanged(before);
}

void SettingsFeature::settingsChanged(const settings::Settings&) {
    // The flag is cleared before restarting, so a later settings change does not restart again.
    if (!m_restartRequested) return;
    m_restartRequested = false;
    m_program.restartProgram(); // ends the program unless the helper could not be started
}

} // namespace dm::app
