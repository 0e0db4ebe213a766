// SPDX-License-Identifier: MIT
// The brightness/contrast change of the "BrCo" filter on a 24-bit image, without any window.
#pragma once

#include <cstdint>

#include "filters/dib/vlimgman.h"

namespace dm::bright {

// The parameter block of the plug-in: brightness, then contrast, two signed 32-bit integers.
struct Params {
    int32_t brightness = 0;
    int32_t contrast = 0;
};
inline constexpr Params kDefaultParams{10, 10}; // when ApplyFilter gets no block

inline constexpr int kBrightnessMin = -128, kBrightnessMax = 128;
inline constexpr int kContrastMin = -96, kContrastMax = 96;

// Within `rect` (null: the whole image; clipped to it), every colour byte v becomes
// clamp(v + brightness); then, with M the mean of a sample of the brightened bytes (the blue byte
// of every fourth pixel of every third row, from the area's top-left corner), every byte v
// becomes clamp(v + (v - M) * contrast / M), the contrast raised to at least -M and M taken as 1
// when it is 0. Parameters of any size are taken: the sums cannot overflow.
// False, with the image untouched, when it is not a 24-bit image; an empty area answers true.
bool applyBrightnessContrast(HVLDIB image, Params params, const VLRect* rect);

} // namespace dm::bright
