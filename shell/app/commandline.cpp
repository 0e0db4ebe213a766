// SPDX-License-Identifier: MIT
#include "shell/app/commandline.h"

namespace dm::app {
namespace {

// Matches "/P" or "/p" at the start of an argument; whatever follows the two characters is the
// switch's text, so "/P9800", "/p 9800" and a bare "/P" all match.
bool isPortSwitch(std::string_view arg) { return arg.size() >= 2 && arg[0] == '/' && (arg[1] == 'P' || arg[1] == 'p'); }

// True for empty text too, so a bare "/P" counts as blank and lets parseCommandLine take the
// number from the next argument.
bool blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

} // namespace

int portFromSwitchText(std::string_view text) {
    // Only the text before the first double quote is read, so "9800\"" reads as 9800, and "\"9800"
    // reads as empty and gives the standard port.
    text = text.substr(0, text.find('"'));
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string_view::npos) return kStandardPort;
    long value = 0;
    // Reading stops at the first non-digit: " 12x" gives 12, and "abc" reads no digit, leaves
    // value 0 and so gives 9710.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after every digit, so a long run of digits returns before value can overflow;
        // "70000" gives 9710.
        if (value > 65535) return kStandardPort; // no such port: keep the standard one
    }
    // A present "/P" never yields port 0: no digits, or only zeros, both give the standard port.
    return value == 0 ? kStandardPort : static_cast<int>(value);
}

// Each switch overwrites its field, so when one repeats, the last occurrence wins; the request
// works the same way: "--new --quit" ends as Quit.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasNext = i + 1 < args.size();
        if (isPortSwitch(a)) {
            std::string_view rest = std::string_view(a).substr(2);
            // The next argument is taken only when it does not look like another switch: {"/P",
            // "9800"} gives 9800, while {"/P", "--new"} gives 9710 and "--new" is still read on
            // the next turn.
            if (blank(rest) && hasNext && !args[i + 1].starts_with("-") && !isPortSwitch(args[i + 1]))
                rest = args[++i];
            line.port = portFromSwitchText(rest);
        } else if (a == "--home" && hasNext) {
            // A trailing "--home" with nothing after it matches no branch and is ignored;
            // "--address" is the same.
            line.home = args[++i];
        } else if (a.starts_with("--home=")) {
            // 7 is the length of "--home=", so "--home=" alone sets an empty home.
            line.home = a.substr(7);
        } else if (a == "--address" && hasNext) {
            line.address = args[++i];
        } else if (a.starts_with("--address=")) {
            // 10 is the length of "--address=".
            line.address = a.substr(10);
        } else if (a == "--new") {
            line.request = Request::NewMemo;
        } else if (a == "--new-at-mouse") {
            line.request = Request::NewMemoAtMouse;
        } else if (a == "--broadcast") {
            line.request = Request::Broadcast;
        } else if (a == "--quit") {
            line.request = Request::Quit;
        } else if (a == "--help" || a == "-h") {
            line.help = true;
        } else if (a == "--version") {
            line.version = true;
        }
    }
    return line;
}

const char* usageText() {
    return "usage: deskmemo [OPTION]...\n"
           "Desktop memos and office messages; one instance runs per data folder.\n"
           "\n"
           "  /P PORT           listen for memos on PORT for this run (standard 9710)\n"
           "  --home DIR        use DIR as the program folder (else $DESKMEMO_HOME)\n"
           "  --address A       this desktop's own address (several desktops on one machine)\n"
           "  --new             ask the running instance for a new memo, placed in cascade\n"
           "  --new-at-mouse    ask the running instance for a new memo at the mouse pointer\n"
           "  --broadcast       ask the running instance to send the memo the broadcast file describes\n"
           "  --quit            ask the running instance to end\n"
           "  --version         print the version and end\n"
           "  --help            print this help and end\n"
           "\n"
           "The requests (--new ... --quit) and --version, --help need no display. Without a\n"
           "display the program runs with QT_QPA_PLATFORM=offscreen or under xvfb-run.\n";
}

} // namespace dm::app
