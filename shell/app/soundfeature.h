// SPDX-License-Identifier: MIT
// The program's sounds as a feature: the player of the four sound events (on while the Sound
// setting is), the events' registry keys made at the first start with their notice, and the
// program's own chooser of event sounds ("소리 변경", from the settings and the alarm dialog).
#pragma once

#include "shell/features/feature.h"
#include "shell/features/sounds.h"

#include <memory>

namespace dm::app {

class DialogRunner;

class SoundFeature : public Feature, public Sounds {
public:
    // `registry`, `values` and `dialogs` must outlive the feature; the backend makes the noise.
    SoundFeature(reg::Store& registry, const settings::Settings& values, const DialogRunner& dialogs,
                 std::unique_ptr<SoundBackend> backend);

    // Sounds
    void play(SoundEvent event) override { m_player.play(event); }
    void stop() override { m_player.stop(); }
    int openChooser(QWidget* parent) override;

    // Feature
    void start() override; // the first start's registration and notice
    void settingsChanged(const settings::Settings& before) override;
    void stop(std::vector<std::string>& failures) override;

private:
    reg::Store& m_registry;
    const settings::Settings& m_values;
    const DialogRunner& m_dialogs;
    std::unique_ptr<SoundBackend> m_backend;
    SoundPlayer m_player;
};

} // namespace dm::app
