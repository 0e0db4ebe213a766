// SPDX-License-Identifier: MIT
// The desktop's background colour as the desktop environments write it down: the Plasma
// desktop's wallpaper colour in its applets file, and the GNOME background setting's "#rrggbb"
// text. Both read text from outside the program and answer nullopt for anything malformed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace dm {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// `Color=r,g,b` of the first "[...][Wallpaper][...][General]" group in
// ~/.config/plasma-org.kde.plasma.desktop-appletsrc.
std::optional<Rgb> plasmaWallpaperColour(std::string_view appletsrc);
// "#rrggbb" (GSettings may hand it with single quotes around it).
std::optional<Rgb> hexColour(std::string_view text);

// Where the X root window's own background can be read: reading the root window returns what
// the screen shows, windows and panels included. A window's rectangle on the screen, its border
// counted.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};
struct ScreenPoint {
    int x = 0, y = 0;
    bool operator==(const ScreenPoint&) const = default;
};
// A point of the screen (`width` × `height`) that none of `windows` covers: the corners first,
// then the points of an even grid over the screen, row by row; nullopt when the windows cover
// them all or the screen is empty.
std::optional<ScreenPoint> uncoveredPoint(int width, int height, std::span<const ScreenRect> windows);

} // namespace dm
