// SPDX-License-Identifier: MIT
// memotool: the product's file formats and libraries from the command line, for people and
// scripts.
#include "command.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace memotool {

static std::vector<Command>& registry() {
    static std::vector<Command> list;
    return list;
}

bool registerCommand(const Command& command) {
    registry().push_back(command);
    return true;
}

const std::vector<Command>& commands() { return registry(); }

int fail(const std::string& message) {
    std::cerr << "memotool: " << message << "\n";
    return 1;
}

} // namespace memotool

static void printUsage(std::ostream& out) {
    auto list = memotool::commands();
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
    out << "usage: memotool COMMAND [ARGS]\n\ncommands:\n";
    for (const auto& c : list) out << "  " << c.usage << "\n";
}

int main(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        printUsage(std::cout);
        return argc < 2 ? 1 : 0;
    }
    for (const auto& c : memotool::commands())
        if (!std::strcmp(c.name, argv[1])) return c.run(std::vector<std::string>(argv + 2, argv + argc));
    std::cerr << "memotool: unknown command '" << argv[1] << "'\n";
    printUsage(std::cerr);
    return 1;
}
