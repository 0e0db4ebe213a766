// SPDX-License-Identifier: MIT
// memotool guid: a new GUID in the text form memos and directory sessions use.
#include "command.h"

#include "netcomp/guid.h"

#include <iostream>

namespace {

int runGuid(const std::vector<std::string>& args) {
    if (!args.empty()) return memotool::fail("usage: memotool guid");
    std::string text;
    if (!CfxGetNewGUID(text)) return memotool::fail("no random source");
    std::cout << text << "\n";
    return 0;
}

} // namespace

REGISTER_COMMAND("guid", "guid  print a new GUID", runGuid);
