// SPDX-License-Identifier: MIT
// memotool: the product's file formats and libraries from the command line, for people and
// scripts.
#include "command.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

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

namespace {

// A usage line split at its first run of two or more spaces: synopsis and description.
std::pair<std::string_view, std::string_view> splitUsage(std::string_view usage) {
    const size_t gap = usage.find("  ");
    if (gap == std::string_view::npos) return {usage, {}};
    const size_t text = usage.find_first_not_of(' ', gap);
    return {usage.substr(0, gap), text == std::string_view::npos ? std::string_view{} : usage.substr(text)};
}

void printUsage(std::ostream& out) {
    // Descriptions start in one column; a synopsis too long for it puts its description on the
    // next line, in that column.
    constexpr size_t kMaxSynopsis = 28;
    auto list = memotool::commands();
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
    size_t width = 0;
    for (const auto& c : list) {
        const size_t size = splitUsage(c.usage).first.size();
        if (size <= kMaxSynopsis) width = std::max(width, size);
    }
    const std::string indent(2 + width + 2, ' ');
    out << "usage: memotool COMMAND [ARGS]\n\ncommands:\n";
    for (const auto& c : list) {
        const auto [synopsis, description] = splitUsage(c.usage);
        out << "  " << synopsis;
        if (!description.empty()) {
            if (synopsis.size() > width) out << "\n" << indent;
            else out << std::string(width - synopsis.size() + 2, ' ');
            out << description;
        }
        out << "\n";
    }
}

} // namespace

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
