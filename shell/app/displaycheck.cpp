// SPDX-License-Identifier: MIT
#include "shell/app/displaycheck.h"

#include "prodinfo/productinfo.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dm::app {
namespace {

// The handler that was in place before the guard; guardedHandler is a plain function and keeps no
// state of its own, so it reads it from here. It is null while no guard lives.
QtMessageHandler g_previous = nullptr;

void guardedHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Any fatal message while the guard lives is taken as the platform plugin failing; _Exit ends
    // the process at once, with no destructors or exit handlers.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", noDisplayLine(true).c_str());
        std::_Exit(1);
    }
    // The platform plugin's own account of its failure would only repeat the line above.
    if (context.category && std::strncmp(context.category, "qt.qpa", 6) == 0) return;
    // Other messages go to the earlier handler or, when there was none, straight to stderr.
    if (g_previous) g_previous(type, context, message);
    else std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

// A bare "-platform" counts even without its value, and any one non-empty variable is enough.
bool displayConfigured(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a == "-platform" || a == "--platform" || a.starts_with("-platform=") || a.starts_with("--platform="))
            return true;
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

std::string noDisplayLine(bool named) {
    const std::string name = prodinfo::kDisplayName;
    const std::string why = named ? "the display named in the environment does not answer"
                                  : "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return name + ": no display to show the memos on (" + why + "); to run without one: QT_QPA_PLATFORM=offscreen " +
           name + ", or xvfb-run " + name;
}

// Installing returns the handler it replaces; it is kept both for the destructor and for
// guardedHandler.
PlatformStartGuard::PlatformStartGuard() : m_previous(qInstallMessageHandler(guardedHandler)) { g_previous = m_previous; }

PlatformStartGuard::~PlatformStartGuard() {
    qInstallMessageHandler(m_previous);
    // Cleared so that a later guard starts without a stale previous handler.
    g_previous = nullptr;
}

} // namespace dm::app
