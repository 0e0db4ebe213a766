// SPDX-License-Identifier: MIT
// Test fixture base for tests that lay out text: one QGuiApplication for the whole test binary,
// destroyed when the test environment is torn down (so the font libraries it loaded are released
// before the leak check).
#pragma once

#include <QGuiApplication>
#include <gtest/gtest.h>

class GuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "richtext_test";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
    }
};

class GuiAppEnvironment : public ::testing::Environment {
public:
    void TearDown() override { delete QGuiApplication::instance(); }
};
inline ::testing::Environment* const g_guiAppEnvironment = ::testing::AddGlobalTestEnvironment(new GuiAppEnvironment);
