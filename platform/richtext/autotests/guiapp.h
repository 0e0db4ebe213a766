// SPDX-License-Identifier: MIT
// Test fixture base for tests that lay out text: one QGuiApplication for the whole test binary.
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
