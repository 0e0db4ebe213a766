// SPDX-License-Identifier: MIT
// What settings validation needs to know about this desktop, taken from the running session:
// the login name, the virtual screen (all monitors), the display depth and the default font.
#pragma once

#include <string>

#include "shell/settings/settings.h"

namespace dm::settingsui {

// Needs a QGuiApplication. Without a screen the Environment defaults stay.
settings::Environment desktopEnvironment(const std::string& dataRoot, bool socketsAvailable = true);

} // namespace dm::settingsui
