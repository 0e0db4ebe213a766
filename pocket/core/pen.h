// SPDX-License-Identifier: MIT
// The pen of a handheld drawing: the widths and the 16 fixed colours desktop ink memos offer
// (memo/ink/stroke.h, whose strokes and picture the drawings share), plus the random colour, a
// new one for every stroke.
#pragma once

#include "memo/ink/stroke.h"

#include <cstdint>
#include <functional>

namespace dm::pocket {

using ink::InkPoint;
using ink::kDefaultPenWidth;
using ink::kMaxPenWidth;
using ink::kMinPenWidth;
using ink::Stroke;

inline constexpr int kPenColourCount = int(ink::kPenColours.size()); // fixed colours 0..15
inline constexpr int kRandomPenColour = kPenColourCount;            // a new random colour per stroke
inline constexpr int kDefaultPenColour = ink::kDefaultPenColourIndex;

// The fixed pen colour `index` (0..15) as a COLORREF; black for any other index.
uint32_t penColour(int index);
// A random pen colour: each of red, green and blue is `random() % 255`.
uint32_t randomPenColour(const std::function<int()>& random);

} // namespace dm::pocket
