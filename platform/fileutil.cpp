// SPDX-License-Identifier: MIT
#include "platform/fileutil.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dm {
std::optional<std::filesystem::path> createUniqueTempFile(const std::filesystem::path& dir, std::string_view prefix) {
    // Start where the clock points, as the system's own helper does, and walk the 16-bit space.
    unsigned start = unsigned(std::chrono::steady_clock::now().time_since_epoch().count()) & 0xFFFF;
    for (unsigned i = 0; i < 0xFFFF; ++i) {
        // The names never use 0. For example, start 0xFFFE gives 0xFFFF at i 0, then wraps to 1 at
        // i 1, so each of the 65535 numbers is tried once.
        unsigned number = (start + i) % 0xFFFF + 1; // 1..FFFF
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", number);
        std::filesystem::path path = dir / (std::string(prefix) + hex + ".TMP");
        // O_EXCL checks for the name and creates the file in one step, so two callers racing for
        // one name never both get it.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Any error other than a taken name, such as no permission or no folder, would repeat for
        // every other name, so the search stops.
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

bool isReadOnlyFile(const std::filesystem::path& path) {
    // A missing file is not read-only, so a writer may still create it.
    return ::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0;
}

bool matchesPattern(std::string_view name, std::string_view pattern) {
    // Iterative wildcard match with one backtrack point: linear in practice, no recursion.
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || asciiLower(pattern[p]) == asciiLower(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> listMatchingFiles(const std::filesystem::path& dir, std::string_view pattern) {
    std::vector<std::string> names;
    std::error_code ec;
    // An error opening or advancing the folder ends the loop quietly and keeps the names gathered
    // so far.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code typeError;
        // The type check follows symbolic links, and an entry whose type cannot be read is
        // skipped.
        if (!it->is_regular_file(typeError)) continue;
        if (matchesPattern(name, pattern)) names.push_back(std::move(name));
    }
    sortFileNames(names);
    return names;
}

void sortFileNames(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return lessIgnoreCase(a, b); });
}

bool makePrivateDirectory(const std::filesystem::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0) return false;
    ::chmod(dir.c_str(), 0700); // the umask may have taken bits away
    return true;
}

bool createPrivateDirectories(const std::filesystem::path& dir) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return true;
    const std::filesystem::path parent = dir.parent_path();
    // Walk up iteratively: only the missing tail of the path is made, from the top down.
    std::vector<std::filesystem::path> missing{dir};
    for (std::filesystem::path p = parent; !p.empty() && p != p.root_path() && !std::filesystem::exists(p, ec);
         p = p.parent_path())
        missing.push_back(p);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (!makePrivateDirectory(*it) && errno != EEXIST) return false;
    // This also fails when a plain file already holds the name `dir`.
    return std::filesystem::is_directory(dir, ec);
}

std::filesystem::path resolveAppHome(const std::vector<std::string>& args) {
    // "--home DIR" wins over "--home=DIR" wherever each appears: {"--home=/a", "--home", "/b"}
    // gives /b.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--home") return std::filesystem::absolute(args[i + 1]);
    for (const std::string& a : args)
        if (a.rfind("--home=", 0) == 0) return std::filesystem::absolute(a.substr(7));
    if (const char* env = std::getenv("DESKMEMO_HOME"); env && *env) return std::filesystem::absolute(env);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "deskmemo";
    const char* home = std::getenv("HOME");
    // Without HOME the home is relative to the working directory: "./.local/share/deskmemo".
    return std::filesystem::path(home && *home ? home : ".") / ".local/share/deskmemo";
}

} // namespace dm
