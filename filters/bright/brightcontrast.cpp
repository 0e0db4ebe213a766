// SPDX-License-Identifier: MIT
// Both steps are functions of a byte's own value, and the mean is taken over brightened bytes
// that are themselves a function of the untouched ones; so the mean is sampled first, and one
// pass through a table does both steps at once, with no working copy of the image.
#include "filters/bright/brightcontrast.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace dm::bright {
namespace {

uint8_t clampByte(int64_t v) {
    return uint8_t(std::clamp<int64_t>(v, 0, 255));
}

// Bytes of area from which a table of byte pairs pays for its 65536 entries.
constexpr size_t kPairTableFrom = size_t(1) << 18;

} // namespace

bool applyBrightnessContrast(HVLDIB image, Params params, const VLRect* rect) {
    if (!image || VLGetBitCount(image) != 24) return false;
    const int32_t width = VLGetWidth(image), height = VLGetHeight(image), pitch = VLGetPitch(image);
    uint8_t* bits = VLGetBits(image);
    int32_t left = 0, top = 0, right = width, bottom = height;
    if (rect) {
        left = std::max(rect->left, 0);
        top = std::max(rect->top, 0);
        right = std::min(rect->right, width);
        bottom = std::min(rect->bottom, height);
    }
    if (right <= left || bottom <= top) return true;
    // Picture row 0 is the top row, stored last.
    auto row = [&](int32_t r) { return bits + size_t(height - 1 - r) * size_t(pitch); };
    const size_t firstByte = size_t(left) * 3, endByte = size_t(right) * 3;

    std::array<uint8_t, 256> brightened;
    for (int v = 0; v < 256; ++v)
        brightened[size_t(v)] = clampByte(int64_t(v) + params.brightness);

    int64_t sum = 0, samples = 0;
    for (int32_t r = top; r < bottom; r += 3) {
        const uint8_t* p = row(r);
        for (size_t x = firstByte; x < endByte; x += 12, ++samples)
            sum += brightened[p[x]];
    }
    int64_t mean = sum / samples;
    int64_t contrast = params.contrast;
    if (contrast < -mean) contrast = -mean;
    if (mean == 0) mean = 1;

    std::array<uint8_t, 256> result;
    for (int v = 0; v < 256; ++v) {
        const int64_t b = brightened[size_t(v)];
        result[size_t(v)] = clampByte(b + (b - mean) * contrast / mean);
    }
    // Large areas go two bytes per look-up, eight bytes per load and store.
    std::vector<uint16_t> pairs;
    if ((endByte - firstByte) * size_t(bottom - top) >= kPairTableFrom) {
        pairs.resize(65536);
        for (size_t hi = 0; hi < 256; ++hi)
            for (size_t lo = 0; lo < 256; ++lo)
                pairs[hi << 8 | lo] = uint16_t(result[hi] << 8 | result[lo]);
    }
    for (int32_t r = top; r < bottom; ++r) {
        uint8_t* p = row(r);
        size_t x = firstByte;
        if (!pairs.empty()) {
            for (; x + 8 <= endByte; x += 8) {
                uint64_t word;
                std::memcpy(&word, p + x, 8);
                word = uint64_t(pairs[word & 0xFFFF]) | uint64_t(pairs[(word >> 16) & 0xFFFF]) << 16 |
                       uint64_t(pairs[(word >> 32) & 0xFFFF]) << 32 | uint64_t(pairs[word >> 48]) << 48;
                std::memcpy(p + x, &word, 8);
            }
        }
        for (; x < endByte; ++x)
            p[x] = result[p[x]];
    }
    return true;
}

} // namespace dm::bright
