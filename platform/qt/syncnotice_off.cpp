// SPDX-License-Identifier: MIT
// Builds without Qt D-Bus have no session bus: the notices are off.
#include "platform/qt/syncnotice.h"

namespace dm::qt {

bool sendSyncUpdate(const char*, uint32_t) { return false; }

PocketSave askPocketToSave(const std::filesystem::path&, int) { return PocketSave::NotRunning; }

} // namespace dm::qt
