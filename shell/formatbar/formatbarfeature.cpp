// SPDX-License-Identifier: MIT
#include "shell/formatbar/formatbarfeature.h"

#include "shell/features/commandrouter.h"
#include "shell/features/memodesk.h"
#include "shell/features/usersettings.h"

namespace dm::formatbar {

// The bar has no parent and is owned by the unique pointer, so it lives exactly as long as the
// feature. Memo activation on the desk drives follow() directly.
FormatBarFeature::FormatBarFeature(app::UserSettings& settings, app::MemoDesk& desk, app::CommandRouter& commands)
    : m_settings(settings), m_desk(desk), m_bar(std::make_unique<FormatBar>()) {
    commands.handle(app::Command::FormatBar, [this] { toggle(); });
    FormatBar* bar = m_bar.get();
    QObject::connect(&desk, &app::MemoDesk::memoActivated, bar, &FormatBar::follow);
    // Caret changes in any memo other than the followed one are ignored.
    QObject::connect(&desk, &app::MemoDesk::memoCaretFormatChanged, bar, [bar](memowindow::MemoWindow* memo) {
        if (memo == bar->memo()) bar->showCaretFormat();
    });
}

FormatBarFeature::~FormatBarFeature() = default;

void FormatBarFeature::start() {
    const settings::Settings& s = m_settings.values();
    // The settings have already put a position off the screen back at 0, 0.
    m_bar->setFloatingPosition(QPoint(s.fontFormatBarPosX, s.fontFormatBarPosY));
    m_bar->setFloating(s.fontFormatBarFloat);
    m_bar->setWanted(s.fontFormatBarShown);
}

void FormatBarFeature::toggle() {
    // Only when turning the bar on with no memo followed. Otherwise the memo already followed
    // stays.
    if (!m_bar->isWanted() && !m_bar->memo()) {
        // Turned on before any memo was active: the active memo, if there is one.
        for (memowindow::MemoWindow* memo : m_desk.memoWindows())
            if (memo->isActiveWindow()) m_bar->follow(memo);
    }
    m_bar->setWanted(!m_bar->isWanted());
}

void FormatBarFeature::trayMenuState(app::TrayMenuState& state) const { state.formatBar = m_bar->isWanted(); }

void FormatBarFeature::stop(std::vector<std::string>&) {
    // A second stop does nothing, so the settings are written once. The memo is let go before
    // hiding, so no event filter stays on it.
    if (m_stopped) return;
    m_stopped = true;
    const QPoint at = m_bar->floatingPosition();
    m_settings.setFormatBar(m_bar->isWanted(), m_bar->isFloating(), at.x(), at.y());
    m_bar->follow(nullptr);
    m_bar->hide();
}

} // namespace dm::formatbar
