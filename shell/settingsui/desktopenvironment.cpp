// SPDX-License-Identifier: MIT
#include "shell/settingsui/desktopenvironment.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace dm::settingsui {
namespace {
// The password-database entry for the real user id comes first; the USER variable is used only
// when that entry is missing or has an empty name, and an empty string when USER is unset too.
std::string loginName() {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}
} // namespace

settings::Environment desktopEnvironment(const std::string& dataRoot, bool socketsAvailable) {
    settings::Environment env;
    env.logonName = loginName();
    env.dataRoot = dataRoot;
    env.socketsAvailable = socketsAvailable;
    // virtualGeometry spans every monitor in the primary screen's virtual desktop, so the left and
    // top can be negative when a monitor sits left of or above the primary one.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect all = screen->virtualGeometry();
        env.screenLeft = all.left();
        env.screenTop = all.top();
        env.screenWidth = all.width();
        env.screenHeight = all.height();
        env.colourDepth = screen->depth();
    }
    env.defaultFontFace = QGuiApplication::font().family().toStdString();
    return env;
}

} // namespace dm::settingsui
