// SPDX-License-Identifier: MIT
// Reading a memo file for a subcommand, with the reason on stderr when it cannot be read.
#pragma once

#include "command.h"

#include "memo/memofile.h"

#include <string>

namespace memotool {

// Reads and parses a memo file of either kind; on failure prints why and sets `exitCode`.
inline bool loadMemo(const std::string& path, dm::memo::Memo& memo, int& exitCode) {
    std::string bytes;
    dm::memo::ReadResult r = dm::memo::readMemoFileBytes(path, bytes);
    if (r.status == dm::memo::ReadStatus::CannotOpen) {
        exitCode = fail(path + ": " + r.problem);
        return false;
    }
    if (r.ok()) r = dm::memo::parseMemo(bytes, {}, memo);
    if (!r.ok()) {
        exitCode = fail(path + ": bad memo file: " + r.problem);
        return false;
    }
    return true;
}

} // namespace memotool
