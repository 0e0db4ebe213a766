// SPDX-License-Identifier: MIT
// The handheld device as a folder on this machine: device paths such as
// "\Program Files\pocketmemo\SyncInfo" live below the device root, the device registry is a
// store of its own inside it, and file times are reported as the device does (FILETIME).
// Device paths and text are UTF-16. Nothing here keeps state: every call reads
// $DESKMEMO_DEVICE_ROOT afresh, so each library linking this code sees the same device.
#pragma once

#include "platform/registry.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dm::device {

// Longest device path in characters, its terminating NUL included (MAX_PATH).
constexpr size_t kMaxPath = 260;

// $DESKMEMO_DEVICE_ROOT, else $XDG_DATA_HOME/deskmemo-device (~/.local/share/deskmemo-device).
std::filesystem::path rootFolder();

// The host path of a device path. The path ends at its first NUL, if any, as on the device.
// '\' and '/' both separate; a path with or without a leading
// separator starts at the device root. Empty and "." components are dropped and ".." never
// climbs above the root. Names compare ignoring ASCII case as on the device: each component
// that already exists under another case is given its existing spelling.
std::filesystem::path hostPath(std::u16string_view devicePath);

// Whether something exists at the device path (names ignoring ASCII case), answered from the
// folder index that hostPath() keeps, so that asking costs no file system call once the folders
// are known.
bool exists(std::u16string_view devicePath);

// The device path of a host path below the root ("\Program Files\..."); nullopt outside it.
std::optional<std::u16string> devicePath(const std::filesystem::path& host);

// The device registry (HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER of the device), kept in the
// hidden folder ".registry" of the device root.
reg::Store registry();

// A text value of the device registry as UTF-16; nullopt when the key or value is absent or the
// value is not text.
std::optional<std::u16string> registryString(reg::Hive hive, std::string_view key, std::string_view name);

// Times as FILETIME: 100-nanosecond intervals since 1601-01-01 UTC.
uint64_t fileTimeFromUnix(int64_t seconds, int64_t nanoseconds);
// A host file's last-write time; nullopt when it cannot be had.
std::optional<uint64_t> lastWriteTime(const std::filesystem::path& host);

// The device's platform-type string and operating-system major version. They come from the
// device registry, HKLM "System\Platform", values "Type" (text, default "PocketPC") and
// "MajorVersion" (number, default 4), so a device of another kind can be set up for tests.
struct PlatformInfo {
    std::u16string type;
    int majorVersion = 0;
};
PlatformInfo platformInfo();

} // namespace dm::device
