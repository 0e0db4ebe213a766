// SPDX-License-Identifier: MIT
#include "platform/qt/desktopbackground.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QTemporaryDir>

#include <cstdlib>

// The Plasma desktop's wallpaper colour is taken where Plasma runs; where nothing tells the
// colour (no settings, no X root window to read), the toolkit's window colour stands in.
TEST(DesktopBackground, PlasmaColourElseTheWindowColour) {
    ASSERT_NE(QApplication::instance(), nullptr);
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
    const QColor fallback = QApplication::palette().color(QPalette::Window);
    EXPECT_EQ(dm::qt::desktopBackgroundColour(), fallback) << "nothing written down yet";

    QFile applets(config.filePath(QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc")));
    ASSERT_TRUE(applets.open(QIODevice::WriteOnly));
    applets.write("[Containments][1][Wallpaper][org.kde.color][General]\nColor=2,60,136\n");
    applets.close();
    EXPECT_EQ(dm::qt::desktopBackgroundColour(), QColor(2, 60, 136));

    setenv("XDG_CURRENT_DESKTOP", "X-Generic", 1); // another desktop: Plasma's file is not its word
    EXPECT_EQ(dm::qt::desktopBackgroundColour(), fallback);
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("XDG_CONFIG_HOME");
}
