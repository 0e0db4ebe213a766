// SPDX-License-Identifier: MIT
#include "shell/memowindow/placement.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

// Each case sets the three variables, then checks whether preferXWayland reports choosing a
// platform and what QT_QPA_PLATFORM holds afterwards. A null `after` compares equal to the empty
// QByteArray that qgetenv returns for an unset variable.
TEST(WindowSystem, WaylandSessionsRunThroughXWaylandUnlessAPlatformIsChosen) {
    struct Case {
        const char *platform, *wayland, *display;
        bool chosen;
        const char* after;
    } cases[] = {
        {nullptr, "wayland-0", ":0", true, "xcb"},
        {"wayland", "wayland-0", ":0", false, "wayland"}, // the user's choice stands
        {nullptr, "wayland-0", nullptr, false, nullptr},  // no XWayland
        {nullptr, nullptr, ":0", false, nullptr},         // an X11 session
    };
    // A null value unsets the variable, so no case inherits what the case before it set.
    auto set = [](const char* name, const char* value) {
        if (value) qputenv(name, value);
        else qunsetenv(name);
    };
    for (const Case& c : cases) {
        set("QT_QPA_PLATFORM", c.platform);
        set("WAYLAND_DISPLAY", c.wayland);
        set("DISPLAY", c.display);
        EXPECT_EQ(dm::memowindow::preferXWayland(), c.chosen);
        // The streamed platform, or "-" when none was set, tells which case failed.
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.after)) << (c.platform ? c.platform : "-");
    }
}
