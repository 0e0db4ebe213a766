// SPDX-License-Identifier: MIT
// Starting without a display: the program says so in one line, with the way to run it headless,
// and ends with exit code 1, rather than letting Qt's platform plugin abort the process.
#pragma once

#include <QtGlobal>

#include <string>
#include <vector>

namespace dm::app {

// True when a window system is named: QT_QPA_PLATFORM, a -platform argument, or an X11 or
// Wayland display in the environment. (Whether it can be reached shows when Qt starts.)
bool displayConfigured(const std::vector<std::string>& args);

// "deskmemo: no display ...; to run without one: ..." (one line, no line break); `named` tells
// whether the environment named a display that then did not answer.
std::string noDisplayLine(bool named);

// While it lives, a platform plugin that cannot start prints noDisplayLine(true) and ends the
// process with exit code 1, and the plugin's own warnings are kept quiet; the previous message
// handler is back afterwards. Wrap the construction of the QApplication in it.
class PlatformStartGuard {
public:
    PlatformStartGuard();
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;

private:
    QtMessageHandler m_previous;
};

} // namespace dm::app
