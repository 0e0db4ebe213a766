// SPDX-License-Identifier: MIT
// Hexadecimal digits as the text forms of the product write and read them.
#pragma once

namespace dm {

// The value of one hex digit (either case), or -1 when `c` is none.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace dm
