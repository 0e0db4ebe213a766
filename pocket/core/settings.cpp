// SPDX-License-Identifier: MIT
#include "pocket/core/settings.h"

#include "platform/device/deviceroot.h"

namespace dm::pocket {
namespace {

// Any result other than Ok, such as a missing value, gives the fallback; a stored number counts as
// true when nonzero, so 2 reads as true.
bool readFlag(const reg::Store& registry, const char* name, bool fallback) {
    uint32_t value = 0;
    return registry.getDword(reg::Hive::CurrentUser, kStatusKey, name, value) == reg::Result::Ok ? value != 0 : fallback;
}

} // namespace

PocketSettings loadSettings() {
    const reg::Store registry = device::registry();
    PocketSettings settings;
    // The struct's own defaults serve as the fallbacks, so a missing value keeps read-only off and
    // the context menu on.
    settings.readOnly = readFlag(registry, "Lock", settings.readOnly);
    settings.contextMenu = readFlag(registry, "ContextMenu", settings.contextMenu);
    return settings;
}

bool saveSettings(const PocketSettings& settings) {
    return device::registry().update(reg::Hive::CurrentUser, [&](reg::HiveData& hive) {
        hive.setValue(kStatusKey, reg::Value{"Lock", reg::Type::Dword, {}, settings.readOnly ? 1u : 0u});
        hive.setValue(kStatusKey, reg::Value{"ContextMenu", reg::Type::Dword, {}, settings.contextMenu ? 1u : 0u});
    });
}

} // namespace dm::pocket
