// SPDX-License-Identifier: MIT
// One QApplication for a test process (widgets need it before they are made); closing the last
// window does not end it.
#pragma once

#include <QApplication>

namespace dm::test {

inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return a;
    }();
    return *app;
}

} // namespace dm::test
