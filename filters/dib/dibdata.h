// SPDX-License-Identifier: MIT
// The storage behind an HVLDIB, shared by the library's own files.
#pragma once

#include "filters/dib/vlimgman.h"

#include <array>
#include <cstdint>
#include <vector>

struct VLDib {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitCount = 0;
    int32_t pitch = 0;
    std::vector<std::array<uint8_t, 4>> palette; // blue, green, red, reserved (8-bit images)
    std::vector<uint8_t> bits;                   // rows bottom-up
};

namespace dm::vl {

inline constexpr uint64_t kMaxPixelBytes = uint64_t(1) << 30;

// Bytes per stored row; 0 when the width or the bit count cannot make an image.
uint64_t rowPitch(int64_t width, int bitCount);
// Allocates an image with zeroed pixels after checking sizes; null on any refusal.
HVLDIB allocateDib(int32_t width, int32_t height, int32_t bitCount, BmpStatus* why = nullptr);

} // namespace dm::vl
