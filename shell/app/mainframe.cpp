// SPDX-License-Identifier: MIT
#include "shell/app/mainframe.h"

#include "platform/prompter.h"
#include "platform/qt/modalcounter.h"
#include "shell/app/restart.h"
#include "support/cfxedit.h"

#include <cstdio>
#include <utility>

namespace dm::app {

// The tick fires every kTickMs (10000 ms); m_leaveLoops polls every 10 ms, but only while
// afterModalLoops has work queued.
MainFrame::MainFrame(ProgramContext context) : m_context(std::move(context)) {
    setWindowTitle(QStringLiteral("deskmemo"));
    setAttribute(Qt::WA_QuitOnClose, false);
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &MainFrame::tick);
    m_leaveLoops.setInterval(10);
    // Each poll leaves any loop still open; once none is left it stops and runs the queued
    // callbacks in the order they came.
    connect(&m_leaveLoops, &QTimer::timeout, this, [this] {
        if (qt::modalLoopsOpen()) {
            qt::leaveModalLoops(); // a caller opened another dialog on its way out
            return;
        }
        m_leaveLoops.stop();
        qt::stopLeavingModalLoops();
        // std::exchange empties the queue before running it, so a callback that calls
        // afterModalLoops queues anew instead of growing the vector being iterated.
        for (const std::function<void()>& then : std::exchange(m_afterLoops, {})) then();
    });
}

MainFrame::~MainFrame() {
    // Shutting down first lets every feature stop while all the others still exist; pop_back then
    // destroys them last-added first.
    shutdown();
    while (!m_features.empty()) m_features.pop_back(); // in reverse order of creation
}

void MainFrame::create() {
    std::error_code ec;
    // The error_code overload makes a missing helper file no error.
    std::filesystem::remove(m_context.appHome / kRestartHelperName, ec); // left by a restart
    CfxSuperClassEdit(nullptr, this); // the program-wide edit behaviour of the support library
    for (const std::unique_ptr<Feature>& feature : m_features) {
        if (m_shutDown) return; // ended while a feature was starting (a quit during the first-start notice)
        feature->start();
    }
    if (!m_shutDown) m_tick.start();
}

void MainFrame::externalApi(int code) {
    if (code == 1001) execute(Command::NewTextMemo);
    else if (code == 1002) execute(Command::NewMemoAtMouse);
}

void MainFrame::tick() {
    // Ticks that come while a dialog waits are dropped, not caught up, so m_ticksRun counts only
    // ticks that ran.
    if (m_shutDown || qt::ModalCounter::count() > 0) return;
    ++m_ticksRun;
    for (const std::unique_ptr<Feature>& feature : m_features) feature->tick();
}

TrayMenuState MainFrame::trayMenuState() const {
    TrayMenuState state;
    for (const std::unique_ptr<Feature>& feature : m_features) feature->trayMenuState(state);
    return state;
}

void MainFrame::settingsChanged(const settings::Settings& before) {
    for (const std::unique_ptr<Feature>& feature : m_features) {
        if (m_shutDown) return; // a feature restarted the program
        feature->settingsChanged(before);
    }
}

void MainFrame::afterModalLoops(std::function<void()> then) {
    // Only on the first request: dialogs without their own loop close at once, and if that leaves
    // no loop, leaving is switched off again.
    if (m_afterLoops.empty() && qt::modalLoopsOpen()) {
        qt::leaveModalLoops(); // dialogs shown without a loop of their own (open()) close at once
        if (!qt::modalLoopsOpen()) qt::stopLeavingModalLoops();
    }
    // Runs at once only when nothing is open and nothing is queued; otherwise it queues behind
    // earlier callbacks to keep their order.
    if (!qt::modalLoopsOpen() && m_afterLoops.empty()) {
        then();
        return;
    }
    m_afterLoops.push_back(std::move(then));
    qt::leaveModalLoops();
    m_leaveLoops.start(); // checked from the outermost loop once the nested ones have returned
}

void MainFrame::exitProgram(ExitCause cause) {
    // Waits for open loops first; once shut down it goes straight on, since shutdown() does
    // nothing a second time.
    if (!m_shutDown && qt::modalLoopsOpen()) {
        afterModalLoops([this, cause] { exitProgram(cause); });
        return;
    }
    shutdown();
    // The message box shows at most once, and only for the user's own exit.
    if (cause == ExitCause::User && !m_exitFailures.empty() && !m_exitFailuresShown) {
        m_exitFailuresShown = true;
        std::string text = "종료하면서 저장하지 못한 것이 있습니다.\n저장하지 못한 메모는 마지막으로 저장된 내용 그대로 "
                           "남아 있습니다.\n";
        for (const std::string& line : m_exitFailures) text += "\n" + line;
        showError(text);
    }
    emit finished();
}

bool MainFrame::restartProgram() {
    // On false the helper did not start and the program keeps running.
    if (!startRestartHelper(m_context.appHome, m_context.dataRoot / "lockfile", m_context.programPath,
                            m_context.programArgs))
        return false;
    exitProgram();
    return true;
}

void MainFrame::shutdown() {
    // This guard fills m_exitFailures only once, however many paths reach here.
    if (m_shutDown) return;
    m_shutDown = true;
    m_commands.close();
    m_tick.stop();
    // Stops features in reverse order; each appends its unsaved items to m_exitFailures.
    for (auto it = m_features.rbegin(); it != m_features.rend(); ++it) (*it)->stop(m_exitFailures);
    for (const std::string& line : m_exitFailures) std::fprintf(stderr, "deskmemo: not saved at exit: %s\n", line.c_str());
    CfxSuperClassEditEnd();
}

} // namespace dm::app
