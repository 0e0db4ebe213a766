// SPDX-License-Identifier: MIT
// The desktop's background colour as the desktop environments write it down: the Plasma
// desktop's wallpaper colour in its applets file, and the GNOME background setting's "#rrggbb"
// text. Both read text from outside the program and answer nullopt for anything malformed.
#pragma once

#include <cstdint>
#include <optional>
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

} // namespace dm
