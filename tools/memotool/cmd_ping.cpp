// SPDX-License-Identifier: MIT
// memotool ping ADDRESS: one ICMP echo as the memo sender's presence check makes it.
#include "command.h"

#include "netcomp/address.h"

#include <iostream>

namespace {

int runPing(const std::vector<std::string>& args) {
    if (args.size() != 1) return memotool::fail("usage: memotool ping ADDRESS");
    const int result = CfxCheckAddress2(args[0].c_str());
    std::cout << result << "\n";
    return result >= 0 ? 0 : 2;
}

} // namespace

REGISTER_COMMAND("ping", "ping ADDRESS  print the echo result: ms (or 1) on an answer, negative without (exit 2)",
                 runPing);
