// SPDX-License-Identifier: MIT
// TEMPORARY: the few settings the program shell reads and writes, read straight from the
// registry key until the settings model (shell/settings) is on main; then this file goes and
// the shell uses that model.
#pragma once

#include "platform/registry.h"

#include <string>

namespace dm::app {

inline constexpr const char* kSettingsKey = "Software\\Vantrel\\VelPad";

struct ShellValues {
    std::string owner;
    std::string id;
    bool useNetwork = true;
    bool sleep = false;
    bool sound = true;
    bool userPort = false;
    int userPortNum = 9710;
    bool checkPing = true;
    bool serverUse = false;
    std::string dataFolderCur;

    void load(const reg::Store& store);
    // Writes back what the shell itself changes (identity, absent mode, shown folder).
    bool save(reg::Store& store) const;
};

} // namespace dm::app
