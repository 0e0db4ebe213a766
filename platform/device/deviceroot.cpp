// SPDX-License-Identifier: MIT
#include "platform/device/deviceroot.h"

#include "platform/cp949.h"
#include "platform/fileutil.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace dm::device {
namespace fs = std::filesystem;

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochInFileTimeSeconds = 11644473600;

std::vector<std::string> components(std::u16string_view devicePath) {
    devicePath = devicePath.substr(0, devicePath.find(u'\0'));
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

std::optional<std::string> searchFolder(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (equalsIgnoreCase(entry, name)) return entry;
    }
    return std::nullopt;
}

// Looking up a name that is not there under its own spelling means reading the whole folder, and
// a synchronisation asks that for every new file, in folders of thousands. So each folder read
// once is kept as an index by lower-cased name, and kept current through inotify: the event of a
// change is queued before the call that made it returns, in this process or any other, so the
// events read before a lookup cover every change made before it. Every component of a path is
// looked up there, its exact spelling too, so resolving a path costs no file system call once
// its folders are known (a name the index misses is kept as given, which is right for a file of
// that exact spelling). Without inotify (or when its queue overflowed) folders are read as before.
class FolderIndex {
public:
    // `path` with each of `parts` appended under its existing spelling (exact spelling first);
    // from the first missing component on, the parts are appended as given.
    // `found` tells whether every component exists.
    fs::path resolve(std::string path, const std::vector<std::string>& parts, bool* found = nullptr) {
        std::lock_guard guard(m_lock);
        const bool indexed = ready();
        if (indexed) drain();
        // Built as a string: appending to a std::filesystem::path splits it again each time.
        bool resolving = true; // once a component is missing, nothing below it can exist
        for (const std::string& part : parts) {
            std::optional<std::string> existing;
            if (resolving) existing = indexed ? findIndexed(path, part) : searchUnindexed(path, part);
            resolving = existing.has_value();
            if (path.empty() || path.back() != '/') path += '/';
            path += existing ? *existing : part;
        }
        if (found) *found = resolving;
        return fs::path(std::move(path));
    }

private:
    static std::optional<std::string> searchUnindexed(const std::string& dir, const std::string& name) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(fs::path(dir) / name, ec))) return name;
        if (!fs::is_directory(dir, ec)) return std::nullopt;
        return searchFolder(dir, name);
    }

    // With the lock held and the queue drained.
    std::optional<std::string> findIndexed(const std::string& dir, const std::string& name) {
        auto known = m_byPath.find(dir);
        if (known == m_byPath.end()) {
            // Watched before it is read: a change during the reading is an event afterwards.
            const int wd = ::inotify_add_watch(m_fd, dir.c_str(), kMask);
            if (wd < 0) return searchUnindexed(dir, name); // not a folder, or out of watches
            Folder& folder = m_folders[wd];
            folder = Folder{dir, {}};
            std::error_code ec;
            for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
                add(folder, it->path().filename().string());
            if (ec) {
                forget(wd);
                return searchUnindexed(dir, name);
            }
            known = m_byPath.emplace(dir, wd).first;
        }
        const Folder& folder = m_folders[known->second];
        auto it = folder.names.find(asciiLowered(name));
        if (it == folder.names.end() || it->second.empty()) return std::nullopt;
        if (std::find(it->second.begin(), it->second.end(), name) != it->second.end()) return name;
        return it->second.front();
    }

    static constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                      IN_ONLYDIR | IN_EXCL_UNLINK;
    struct Folder {
        std::string path;
        std::unordered_map<std::string, std::vector<std::string>> names; // lower-cased -> spellings
    };

    bool ready() {
        if (m_fd < 0 && !m_failed) {
            m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            m_failed = m_fd < 0;
        }
        return m_fd >= 0;
    }
    static void add(Folder& f, const std::string& name) {
        std::vector<std::string>& list = f.names[asciiLowered(name)];
        if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    }
    static void remove(Folder& f, const std::string& name) {
        auto it = f.names.find(asciiLowered(name));
        if (it == f.names.end()) return;
        std::erase(it->second, name);
        if (it->second.empty()) f.names.erase(it);
    }
    void forget(int wd) {
        auto it = m_folders.find(wd);
        if (it == m_folders.end()) return;
        m_byPath.erase(it->second.path);
        m_folders.erase(it);
        ::inotify_rm_watch(m_fd, wd);
    }
    void forgetAll() {
        while (!m_folders.empty()) forget(m_folders.begin()->first);
    }
    void drain() {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0) return; // EAGAIN: nothing more queued
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->mask & IN_Q_OVERFLOW) {
                    forgetAll();
                    continue;
                }
                auto folder = m_folders.find(e->wd);
                if (folder == m_folders.end()) continue;
                if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    forget(e->wd);
                    continue;
                }
                const std::string name = e->len ? std::string(e->name) : std::string();
                if (name.empty()) continue;
                if (e->mask & (IN_CREATE | IN_MOVED_TO)) add(folder->second, name);
                if (e->mask & (IN_DELETE | IN_MOVED_FROM)) remove(folder->second, name);
            }
        }
    }

    std::mutex m_lock;
    int m_fd = -1;
    bool m_failed = false;
    std::unordered_map<int, Folder> m_folders;
    std::unordered_map<std::string, int> m_byPath;
};

FolderIndex& folderIndex() {
    static FolderIndex* index = new FolderIndex; // lives as long as the process: lookups may come from exit handlers
    return *index;
}

// The root as text; an absolute setting is taken as it stands, without building a path.
std::string rootFolderText() {
    std::error_code ec;
    if (const char* env = std::getenv("DESKMEMO_DEVICE_ROOT"); env && *env)
        return env[0] == '/' ? std::string(env) : fs::absolute(env, ec).native();
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::absolute(fs::path(xdg) / "deskmemo-device", ec).native();
    const char* home = std::getenv("HOME");
    return fs::absolute(fs::path(home && *home ? home : ".") / ".local/share/deskmemo-device", ec).native();
}
} // namespace

fs::path rootFolder() { return fs::path(rootFolderText()); }

fs::path hostPath(std::u16string_view devicePath) { return folderIndex().resolve(rootFolderText(), components(devicePath)); }

bool exists(std::u16string_view devicePath) {
    bool found = false;
    folderIndex().resolve(rootFolderText(), components(devicePath), &found);
    return found;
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
