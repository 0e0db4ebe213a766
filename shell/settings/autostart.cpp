// SPDX-License-Identifier: MIT
#include "shell/settings/autostart.h"

#include <cstdlib>

#include "platform/atomicfile.h"

namespace dm::settings {

// A non-empty XDG_CONFIG_HOME wins; otherwise HOME/.config is used, and with neither set, a
// relative .config in the working directory. An empty variable counts as unset.
std::filesystem::path autostartEntryPath() {
    std::filesystem::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = std::filesystem::path(home) / ".config";
    else
        config = ".config";
    return config / "autostart" / "deskmemo.desktop";
}

bool autostartEnabled() {
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path give false instead of throwing. A
    // symlink counts when it resolves to a regular file.
    return std::filesystem::is_regular_file(autostartEntryPath(), ec);
}

std::string quoteExecArgument(const std::string& argument) {
    // An argument stays bare only when it is non-empty and contains no reserved character. For
    // example, "a b" has a space and becomes "\"a b\"", and an empty argument becomes a pair of
    // quotes.
    bool plain = !argument.empty();
    for (char c : argument)
        if (std::string_view(" \t\n\"'\\><~|&;$*?#()`%=").find(c) != std::string_view::npos) plain = false;
    if (plain) return argument;
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

bool enableAutostart(const std::string& executable, const std::vector<std::string>& arguments) {
    std::string exec = quoteExecArgument(executable);
    for (const std::string& a : arguments) {
        exec += ' ';
        exec += quoteExecArgument(a);
    }
    // Desktop-entry values escape backslashes once more on top of the Exec quoting.
    std::string value;
    for (char c : exec) {
        if (c == '\\') value += '\\';
        // A raw newline would end the Exec line, so it is written as the two characters \n.
        if (c == '\n') {
            value += "\\n";
            continue;
        }
        value += c;
    }
    std::string entry = "[Desktop Entry]\nType=Application\nName=deskmemo\nExec=" + value +
                        "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    std::filesystem::path path = autostartEntryPath();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return writeFileAtomically(path, entry);
}

bool disableAutostart() {
    std::error_code ec;
    std::filesystem::remove(autostartEntryPath(), ec);
    // Success means the entry is gone afterwards, so removing an entry that never existed still
    // returns true.
    return !autostartEnabled();
}

bool setAutostart(bool on, const std::string& executable, const std::vector<std::string>& arguments) {
    return on ? enableAutostart(executable, arguments) : disableAutostart();
}

} // namespace dm::settings
