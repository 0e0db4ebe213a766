// SPDX-License-Identifier: MIT
#include "shell/features/feature.h"

#include <algorithm>

namespace dm::app {

std::string exitFailureLine(const std::string& what, const std::string& why) {
    std::string line = what + ": " + why;
    // Newlines become spaces: what "a\nb" and why "c" give "a b: c", which stays one line of the
    // exit report.
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

} // namespace dm::app
