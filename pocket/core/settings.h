// SPDX-License-Identifier: MIT
// pocketmemo's settings in the device registry: HKEY_CURRENT_USER
// "Software\Vantrel\pocketmemo\Status", values "Lock" (read-only mode, default 0) and
// "ContextMenu" (the tap-and-hold edit menu, default 1), both numbers. Read at start-up, written
// back when the program ends.
#pragma once

namespace dm::pocket {

inline constexpr const char* kStatusKey = "Software\\Vantrel\\pocketmemo\\Status";

struct PocketSettings {
    bool readOnly = false;
    bool contextMenu = true;
};

PocketSettings loadSettings();
// False when the device registry cannot be written.
bool saveSettings(const PocketSettings& settings);

} // namespace dm::pocket
