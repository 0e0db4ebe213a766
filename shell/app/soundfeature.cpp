// SPDX-License-Identifier: MIT
#include "shell/app/soundfeature.h"

#include "shell/app/soundchooser.h"
#include "shell/features/dialogrunner.h"
#include "shell/settings/settings.h"

namespace dm::app {

// m_player takes *m_backend, so m_backend has to be declared before m_player; its ownership has
// already moved in by then.
SoundFeature::SoundFeature(reg::Store& registry, const settings::Settings& values, const DialogRunner& dialogs,
                           std::unique_ptr<SoundBackend> backend)
    : m_registry(registry), m_values(values), m_dialogs(dialogs), m_backend(std::move(backend)),
      m_player(registry, *m_backend) {
    // m_values refers to the running settings and is read again at each change.
    m_player.setEnabled(m_values.sound);
}

int SoundFeature::openChooser(QWidget* parent) {
    // The chooser previews through the same backend as the player, so its play and stop act on the
    // same sound.
    SoundChooser chooser(m_registry, *m_backend, parent);
    return m_dialogs.exec(chooser);
}

void SoundFeature::start() { registerSoundEvents(m_registry); }

// The old values are not needed: the player follows the current Sound setting.
void SoundFeature::settingsChanged(const settings::Settings&) { m_player.setEnabled(m_values.sound); }

// Ending only stops the player and adds no failure.
void SoundFeature::stop(std::vector<std::string>&) { m_player.stop(); }

} // namespace dm::app
