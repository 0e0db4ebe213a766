// SPDX-License-Identifier: MIT
#include "platform/device/deviceroot.h"

#include "platform/cp949.h"
#include "platform/fileutil.h"

#include <cstdlib>
#include <sys/stat.h>
#include <vector>

namespace dm::device {
namespace fs = std::filesystem;

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochInFileTimeSeconds = 11644473600;

std::vector<std::string> components(std::u16string_view devicePath) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= devicePath.size(); ++i) {
        if (i < devicePath.size() && devicePath[i] != u'\\' && devicePath[i] != u'/') continue;
        std::string part = cp949::utf16ToUtf8(devicePath.substr(start, i - start));
        start = i + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

// The existing entry of `dir` named `name` ignoring ASCII case, exact spelling first.
std::optional<std::string> existingSpelling(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(dir / name, ec))) return name;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (equalsIgnoreCase(entry, name)) return entry;
    }
    return std::nullopt;
}

} // namespace

fs::path rootFolder() {
    std::error_code ec;
    if (const char* env = std::getenv("DESKMEMO_DEVICE_ROOT"); env && *env) return fs::absolute(env, ec);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::absolute(fs::path(xdg) / "deskmemo-device", ec);
    const char* home = std::getenv("HOME");
    return fs::absolute(fs::path(home && *home ? home : ".") / ".local/share/deskmemo-device", ec);
}

fs::path hostPath(std::u16string_view devicePath) {
    fs::path path = rootFolder();
    bool resolving = true; // once a component is missing, nothing below it can exist
    for (const std::string& part : components(devicePath)) {
        std::optional<std::string> existing = resolving ? existingSpelling(path, part) : std::nullopt;
        resolving = existing.has_value();
        path /= existing ? *existing : part;
    }
    return path;
}

std::optional<std::u16string> devicePath(const fs::path& host) {
    std::error_code ec;
    fs::path relative = fs::absolute(host, ec).lexically_normal().lexically_relative(rootFolder().lexically_normal());
    if (ec || relative.empty()) return std::nullopt;
    std::u16string out;
    for (const fs::path& part : relative) {
        if (part == "..") return std::nullopt;
        if (part == ".") continue;
        out += u'\\';
        out += cp949::utf8ToUtf16(part.string());
    }
    return out.empty() ? u"\\" : out;
}

reg::Store registry() { return reg::Store(rootFolder() / ".registry"); }

std::optional<std::u16string> registryString(reg::Hive hive, std::string_view key, std::string_view name) {
    std::string text;
    if (registry().getString(hive, key, name, text) != reg::Result::Ok) return std::nullopt;
    return cp949::utf8ToUtf16(text);
}

uint64_t fileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
    return uint64_t(seconds + kUnixEpochInFileTimeSeconds) * 10000000u + uint64_t(nanoseconds / 100);
}

std::optional<uint64_t> lastWriteTime(const fs::path& host) {
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return std::nullopt;
    return fileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

PlatformInfo platformInfo() {
    constexpr std::string_view key = "System\\Platform";
    PlatformInfo info;
    info.type = registryString(reg::Hive::LocalMachine, key, "Type").value_or(u"PocketPC");
    uint32_t major = 4;
    registry().getDword(reg::Hive::LocalMachine, key, "MajorVersion", major);
    info.majorVersion = int(major);
    return info;
}

} // namespace dm::device
