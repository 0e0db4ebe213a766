// SPDX-License-Identifier: MIT
#include "pocket/core/pen.h"

namespace dm::pocket {

// Any index outside the fixed range, kRandomPenColour included, gives 0, which is black as a
// COLORREF.
uint32_t penColour(int index) { return index >= 0 && index < kPenColourCount ? ink::kPenColours[size_t(index)] : 0; }

uint32_t randomPenColour(const std::function<int()>& random) {
    // Each channel is random() modulo 255, so it lies in 0..254.
    auto part = [&] { return uint32_t(unsigned(random()) % 255u); };
    const uint32_t red = part(), green = part(), blue = part();
    return red | (green << 8) | (blue << 16);
}

} // namespace dm::pocket
