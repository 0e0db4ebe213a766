// SPDX-License-Identifier: MIT
// memotool xml FILE: reads a file as the XML component reads server replies and prints the tree
// as its writer writes it.
#include "command.h"

#include "netcomp/xml.h"

#include <iostream>

namespace {

int runXml(const std::vector<std::string>& args) {
    if (args.size() != 1) return memotool::fail("usage: memotool xml FILE");
    CXMLParser parser;
    const auto result = dm::xml::readFile(parser, args[0].c_str());
    if (result == dm::xml::ReadResult::CannotRead) return memotool::fail("cannot read " + args[0]);
    // Each level indents its nodes by four more spaces, so a deep tree would print its size times
    // its depth (20,000 levels: 1.6 GB); below kIndentedLevels the indentation stays as it is.
    constexpr int kIndentedLevels = 32;
    parser.SetIndentDepthLimit(kIndentedLevels);
    if (const int depth = parser.GetDepth(); depth > kIndentedLevels)
        std::cerr << "memotool: " << args[0] << ": nested " << depth << " levels deep; levels below "
                  << kIndentedLevels << " are printed without further indentation\n";
    parser.WriteConsoleA();
    return result == dm::xml::ReadResult::Parsed ? 0 : 2;
}

} // namespace

REGISTER_COMMAND("xml", "xml FILE  print the XML tree of FILE (exit 2 when text stands outside markup)", runXml);
