// SPDX-License-Identifier: MIT
// The main frame: never shown, it dispatches. It holds the program's features (program.cpp builds
// them and gives them to it in order), the command router they registered with, and the 10-second
// tick, and drives the features' life: start, tick, settings changes, tray-menu states and the
// shut-down with its exit report. It carries out no command of its own beyond mapping requests of
// other programs to commands; see shell/features/feature.h for the order of a feature's life.
#pragma once

#include "shell/features/commandrouter.h"
#include "shell/features/dialogrunner.h"
#include "shell/features/feature.h"
#include "shell/features/programcontrol.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dm::app {

class MainFrame : public QWidget, public ProgramControl {
    Q_OBJECT
public:
    static constexpr int kTickMs = 10000;
    using ExitCause = app::ExitCause;

    explicit MainFrame(ProgramContext context);
    ~MainFrame() override; // the shut-down if it has not happened, then the features in reverse order

    const ProgramContext& context() const { return m_context; }
    CommandRouter& commands() { return m_commands; }
    DialogRunner& dialogs() { return m_dialogs; }

    // Takes a feature into the program; the order of the calls is the order of start-up.
    template <typename F>
    F& add(std::unique_ptr<F> feature) {
        F& added = *feature;
        m_features.push_back(std::move(feature));
        return added;
    }

    // Start-up: every feature's start(), in order (the rest are skipped once the program ends
    // meanwhile), then the tick.
    void create();

    // Carries out a command through the router (nothing after the shut-down).
    void execute(Command command) { m_commands.execute(command); }
    // The external API of other programs: 1001 a new memo in cascade, 1002 at the mouse, else nothing.
    void externalApi(int code);
    // The 10-second tick: every feature's tick(), unless a dialog waits for an answer.
    void tick();
    int ticksRun() const { return m_ticksRun; }
    // The tray menu's states, from every feature.
    TrayMenuState trayMenuState() const;

    // ProgramControl
    void exitProgram(ExitCause cause = ExitCause::User) override;
    bool restartProgram() override;
    bool shuttingDown() const override { return m_shutDown; }
    void settingsChanged(const settings::Settings& before) override;

    bool shutDown() const { return m_shutDown; }
    // What the shut-down could not save, one line each (a memo that could not be saved keeps its
    // last good file). Empty until the shut-down, and when everything was saved.
    const std::vector<std::string>& exitFailures() const { return m_exitFailures; }
    // The shut-down without ending the event loop (safe to call twice): the router closes, the
    // tick stops, every feature stops in reverse order. Shows nothing: what could not be saved
    // is gathered in exitFailures() (and written to stderr).
    void shutdown();
    // Runs `then` once no dialog, message box or context menu is open: open ones are closed with
    // their cancelling answer; when they run nested event loops over the program's windows, `then`
    // waits until every loop has returned (the end of the program must not delete a memo window
    // whose code still waits under such a loop), else it runs at once.
    void afterModalLoops(std::function<void()> then);

signals:
    void finished(); // the shut-down is done and the event loop should end

private:
    ProgramContext m_context;
    CommandRouter m_commands;
    DialogRunner m_dialogs;
    std::vector<std::unique_ptr<Feature>> m_features;
    QTimer m_tick;
    QTimer m_leaveLoops; // while afterModalLoops waits for nested loops to return
    std::vector<std::function<void()>> m_afterLoops;
    bool m_shutDown = false;
    std::vector<std::string> m_exitFailures;
    bool m_exitFailuresShown = false;
    int m_ticksRun = 0;
};

} // namespace dm::app
