// SPDX-License-Identifier: MIT
// Shared by the program's tests: one QApplication for the test process, an event-loop wait.
#pragma once

#include "testsupport/eventloop.h"

#include <QApplication>

namespace dm::test {

inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "deskmemoapp_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return a;
    }();
    return *app;
}

} // namespace dm::test
