// SPDX-License-Identifier: MIT
// Reading a memo file for a subcommand, with the reason on stderr when it cannot be read.
#pragma once

#include "command.h"

#include "memo/memofile.h"
#include "platform/atomicfile.h"

#include <string>

namespace memotool {

// Reads and parses a memo file of either kind; on failure prints why and sets `exitCode`.
inline bool loadMemo(const std::string& path, dm::memo::Memo& memo, int& exitCode) {
    std::string bytes;
    if (!dm::readWholeFile(path, bytes)) {
        exitCode = fail(path + ": cannot read the file");
        return false;
    }
    dm::memo::ReadResult r = dm::memo::parseMemo(bytes, {}, memo);
    if (!r.ok()) {
        exitCode = fail(path + ": bad memo file: " + r.problem);
        return false;
    }
    return true;
}

} // namespace memotool
