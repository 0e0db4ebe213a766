// SPDX-License-Identifier: MIT
// The desktop program's command line: the "/P" port switch, the data folder and own address
// overrides, and the requests forwarded to a running instance.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dm::app {

inline constexpr int kStandardPort = 9710;

enum class Request {
    None,          // start the program
    NewMemo,       // --new: the external API's 1001
    NewMemoAtMouse,// --new-at-mouse: 1002
    Broadcast,     // --broadcast: send the memo the broadcast file describes
    Quit,          // --quit: what the tray's "종료(X)" does
};

struct CommandLine {
    int port = 0;          // from "/P"; 0 when the switch is absent
    std::string home;      // --home DIR (also read by dm::resolveAppHome)
    std::string address;   // --address A: this desktop's own address
    Request request = Request::None;
    bool help = false;    // --help, -h: print the usage and end
    bool version = false; // --version: print the version and end
};

// Reads the arguments after the program name. "/P" (either case) is followed by optional
// spaces and a number, in the same argument or the next one; the text up to a double quote or
// the end is read as a decimal number, and a number that reads as 0 or is no valid port gives
// 9710. Unknown arguments are ignored; a switch missing its value is ignored too.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The port a "/P" switch's text gives (the text after the letter).
int portFromSwitchText(std::string_view text);

// What --help prints: the switches, one per line.
const char* usageText();

} // namespace dm::app
