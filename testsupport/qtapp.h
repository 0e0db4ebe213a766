// SPDX-License-Identifier: MIT
// One QApplication for a GUI test executable (offscreen platform), created on first use and
// destroyed when the test program's environment is torn down, before static destructors run
// (Qt's own globals may be gone by then). Closing the last window does not end it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

namespace dm::test {

class QtAppEnvironment : public ::testing::Environment {
public:
    // The application, made here unless the test program already has one (Qt allows one).
    static QApplication& app() {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!s_app && !QCoreApplication::instance()) {
            s_app = new QApplication(argc, argv);
            QApplication::setQuitOnLastWindowClosed(false);
        }
        return *qApp;
    }
    void TearDown() override {
        delete s_app;
        s_app = nullptr;
    }

private:
    static inline QApplication* s_app = nullptr;
};

inline ::testing::Environment* const g_qtAppEnvironment = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

inline QApplication& qtApp() { return QtAppEnvironment::app(); }

} // namespace dm::test
