// SPDX-License-Identifier: MIT
// memotool's subcommands: each lives in a cmd_*.cpp file of its own and registers itself here.
#pragma once

#include <string>
#include <vector>

namespace memotool {

// Receives the arguments after the subcommand's name; returns the process exit code.
using CommandFn = int (*)(const std::vector<std::string>& args);

struct Command {
    const char* name;
    const char* usage; // one line: "dump FILE  print a memo file as JSON" (two spaces or more
                       // part the synopsis from the description; --help aligns the descriptions)
    CommandFn run;
};

// Adds a command at static initialisation time; see REGISTER_COMMAND.
bool registerCommand(const Command& command);
const std::vector<Command>& commands();

// Prints "memotool: <message>" on stderr and returns 1, for one-line failures.
int fail(const std::string& message);

} // namespace memotool

#define MEMOTOOL_CONCAT2(a, b) a##b
#define MEMOTOOL_CONCAT(a, b) MEMOTOOL_CONCAT2(a, b)
#define REGISTER_COMMAND(name, usage, fn) \
    static const bool MEMOTOOL_CONCAT(registered_, __LINE__) = ::memotool::registerCommand({name, usage, fn})
