// SPDX-License-Identifier: MIT
// Case rules for names in files, registries and on the wire: A–Z fold to a–z and every other
// byte stays as it is, whatever the locale, as on the Windows desktops. Byte-wise, so a CP949
// trail byte in the letter range folds too; callers that must keep two-byte characters whole
// walk by character instead.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace dm {

constexpr bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
constexpr char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

inline std::string asciiLowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = asciiLower(c);
    return out;
}

// True when the two names are equal ignoring ASCII case.
inline bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// True when `name` ends with `suffix` ignoring ASCII case (extension tests).
inline bool endsWithIgnoreCase(std::string_view name, std::string_view suffix) {
    return name.size() >= suffix.size() && equalsIgnoreCase(name.substr(name.size() - suffix.size()), suffix);
}

// −1, 0 or 1 as `a` sorts before, with or after `b` ignoring ASCII case; bytes compare unsigned,
// so names in Hangul sort after Latin ones.
inline int compareIgnoreCase(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(asciiLower(a[i]));
        const auto y = static_cast<unsigned char>(asciiLower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

inline bool lessIgnoreCase(std::string_view a, std::string_view b) { return compareIgnoreCase(a, b) < 0; }

} // namespace dm
