// SPDX-License-Identifier: MIT
#include "platform/qt/autostart.h"

#include "platform/atomicfile.h"

#include <cctype>
#include <cstdlib>

namespace dm::qt {

// An XDG_CONFIG_HOME that is set but empty counts as unset. With neither variable set, the path is
// relative to the current directory.
std::filesystem::path autostartEntryPath() {
    std::filesystem::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) config = std::filesystem::path(home) / ".config";
    else config = ".config";
    return config / "autostart" / "deskmemo.desktop";
}

bool autostartEnabled() {
    std::error_code ec;
    // The error_code overload turns a missing folder or refused access into false instead of an
    // exception.
    return std::filesystem::is_regular_file(autostartEntryPath(), ec);
}

std::string desktopExecQuote(const std::string& arg) {
    // An empty argument is never plain, so it becomes the quoted pair "".
    bool plain = !arg.empty();
    // Letters, digits, /-_.= and UTF-8 bytes pass unquoted: "/usr/bin/deskmemo" stays as it is,
    // while "my memo" is quoted.
    for (char c : arg)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '-' || c == '_' || c == '.' || c == '=' ||
              static_cast<unsigned char>(c) >= 0x80))
            plain = false;
    if (plain) return arg;
    std::string out = "\"";
    for (char c : arg) {
        // These four characters are escaped with a backslash inside double quotes. For example,
        // $HOME becomes \$HOME.
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    // A literal percent sign is written doubled in the Exec key.
    std::string escaped;
    // A percent sign makes an argument not plain, so this doubling is only reached for quoted
    // output: "50%" becomes "\"50%%\"".
    for (char c : out) {
        escaped += c;
        if (c == '%') escaped += '%';
    }
    return escaped;
}

bool setAutostart(bool on, const std::string& exec) {
    const std::filesystem::path path = autostartEntryPath();
    std::error_code ec;
    if (!on) {
        // Removing an entry that is absent sets no error, so turning autostart off when it is
        // already off returns true.
        std::filesystem::remove(path, ec);
        return !ec;
    }
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string text = "[Desktop Entry]\nType=Application\nName=deskmemo\nExec=" + exec +
                       "\nX-GNOME-Autostart-enabled=true\n";
    // A desktop entry's text escapes: backslashes in the value are doubled.
    std::string entry;
    // Applies to the whole text, including backslashes added by desktopExecQuote: \$HOME is
    // written to the file as \\$HOME.
    for (char c : text) {
        entry += c;
        if (c == '\\') entry += '\\';
    }
    return writeFileAtomically(path, entry);
}

} // namespace dm::qt
