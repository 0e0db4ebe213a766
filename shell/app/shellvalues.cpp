// SPDX-License-Identifier: MIT
#include "shell/app/shellvalues.h"

#include "platform/fileutil.h"

namespace dm::app {
namespace {
using reg::Hive;

// A missing or unreadable value leaves `out` as it was, so the struct's defaults stand.
void readText(const reg::Store& s, const char* name, std::string& out) {
    std::string v;
    if (s.getString(Hive::CurrentUser, kSettingsKey, name, v) == reg::Result::Ok) out = v;
}
void readFlag(const reg::Store& s, const char* name, bool& out) {
    uint32_t v = 0;
    // Any nonzero DWORD reads as true.
    if (s.getDword(Hive::CurrentUser, kSettingsKey, name, v) == reg::Result::Ok) out = v != 0;
}
} // namespace

void ShellValues::load(const reg::Store& store) {
    readText(store, "Owner", owner);
    readText(store, "ID", id);
    readFlag(store, "UseNetwork", useNetwork);
    readFlag(store, "Sleep", sleep);
    readFlag(store, "Sound", sound);
    readFlag(store, "UserPort", userPort);
    uint32_t port = 0;
    if (store.getDword(Hive::CurrentUser, kSettingsKey, "UserPortNum", port) == reg::Result::Ok)
        userPortNum = port > 0 && port <= 65535 ? static_cast<int>(port) : 9710;
    readFlag(store, "CheckPing", checkPing);
    readFlag(store, "ServerUse", serverUse);
    readText(store, "DataFolderCur", dataFolderCur);
}

bool ShellValues::save(reg::Store& store) const {
    // All writes go through one update of the current-user hive, and its result is returned; the
    // other fields are never written from here.
    return store.update(Hive::CurrentUser, [&](reg::HiveData& h) {
        h.setValue(kSettingsKey, {"Owner", reg::Type::String, owner, 0});
        h.setValue(kSettingsKey, {"ID", reg::Type::String, id, 0});
        h.setValue(kSettingsKey, {"Sleep", reg::Type::Dword, {}, sleep ? 1u : 0u});
        // A folder named "RECYCLED" in any letter case, for example "Recycled", is stored as an
        // empty string.
        h.setValue(kSettingsKey, {"DataFolderCur", reg::Type::String,
                                  equalsIgnoreCase(dataFolderCur, "RECYCLED") ? std::string() : dataFolderCur, 0});
    });
}

} // namespace dm::app
