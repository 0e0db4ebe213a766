// SPDX-License-Identifier: MIT
#include "platform/desktopcolour.h"

#include <charconv>
#include <cstdint>

namespace dm {
namespace {

// Strips spaces and tabs at both ends, and line endings at the back only.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// One component 0..255 in decimal, the whole of `s`.
std::optional<uint8_t> component(std::string_view s) {
    s = trimmed(s);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() || s.empty() || value > 255) return std::nullopt;
    return uint8_t(value);
}

} // namespace

std::optional<Rgb> plasmaWallpaperColour(std::string_view text) {
    bool inWallpaperGroup = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // A last line without a newline is consumed whole, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.starts_with('[')) {
            // Each header line decides anew, so a Color= line counts only under a latest header
            // that contains "[Wallpaper]" and ends in "[General]".
            inWallpaperGroup = line.find("[Wallpaper]") != std::string_view::npos && line.ends_with("[General]");
            continue;
        }
        if (!inWallpaperGroup || !line.starts_with("Color=")) continue;
        std::string_view value = line.substr(6);
        Rgb rgb;
        uint8_t* parts[] = {&rgb.r, &rgb.g, &rgb.b};
        bool good = true;
        for (int i = 0; i < 3 && good; ++i) {
            const size_t comma = value.find(',');
            // The first two parts need a comma after them and the third must have none, so
            // "1,2,3,4" fails on its third part and "1,2" fails on its second.
            if ((i < 2) == (comma == std::string_view::npos)) good = false; // exactly three parts
            const std::optional<uint8_t> c = good ? component(value.substr(0, comma)) : std::nullopt;
            good = good && c;
            if (good) *parts[i] = *c;
            value.remove_prefix(comma == std::string_view::npos ? value.size() : comma + 1);
        }
        // A malformed Color= line is skipped, and a later one in a matching group can still
        // answer.
        if (good) return rgb;
    }
    return std::nullopt;
}

std::optional<Rgb> hexColour(std::string_view text) {
    text = trimmed(text);
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') text = text.substr(1, text.size() - 2);
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    unsigned value = 0;
    // Hex digits of either case parse: "#1a2b3c" gives r 0x1A, g 0x2B and b 0x3C.
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
    if (error != std::errc() || end != text.data() + 7) return std::nullopt;
    return Rgb{uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

std::optional<ScreenPoint> uncoveredPoint(int width, int height, std::span<const ScreenRect> windows) {
    if (width <= 0 || height <= 0) return std::nullopt;
    const auto covered = [&](ScreenPoint p) {
        // Rectangles are half-open: a window at x 0 with width 10 covers x 0 to 9, and one with
        // zero or negative size covers nothing.
        for (const ScreenRect& w : windows) // in 64 bits: X sizes are 16-bit, but nothing is trusted
            if (p.x >= w.x && p.y >= w.y && int64_t(p.x) < int64_t(w.x) + w.width && int64_t(p.y) < int64_t(w.y) + w.height)
                return true;
        return false;
    };
    const ScreenPoint corners[] = {{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}};
    for (ScreenPoint p : corners)
        if (!covered(p)) return p;
    constexpr int kSteps = 16; // a 17 × 17 grid, its lines one sixteenth of the screen apart
    for (int row = 0; row <= kSteps; ++row)
        for (int column = 0; column <= kSteps; ++column) {
            // Grid lines run from 0 to width - 1 inclusive; for width 1920, column 1 lands at 1919
            // / 16 = 119. The 64-bit product keeps large sizes from overflowing.
            const ScreenPoint p{int(int64_t(width - 1) * column / kSteps), int(int64_t(height - 1) * row / kSteps)};
            if (!covered(p)) return p;
        }
    return std::nullopt;
}

} // namespace dm
