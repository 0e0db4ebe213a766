// SPDX-License-Identifier: MIT
// The one Qt application of a test program, made on first use and kept to the end of the
// process: windows and sockets of one test may still be queued for deletion when the next
// begins, and Qt's own globals outlive any earlier teardown.
#pragma once

#include <QCoreApplication>

class QApplication; // widget tests include <QApplication>; socket-only tests link no widgets

namespace dm::test {

// `App` is QApplication for widget tests, QCoreApplication for socket-only tests. The program's
// last window closing never ends it.
template <class App = QApplication>
App& application() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static App* app = [] {
        auto* made = new App(argc, argv);
        if constexpr (requires { App::setQuitOnLastWindowClosed(false); }) App::setQuitOnLastWindowClosed(false);
        return made;
    }();
    return *app;
}

} // namespace dm::test
