// SPDX-License-Identifier: MIT
// Both steps are functions of a byte's own value, and the mean is taken over brightened bytes
// that are themselves a function of the untouched ones; so the mean is sampled first, and one
// pass through a 256-entry table does both steps at once, with no working copy of the image.
#include "filters/bright/brightcontrast.h"

#include <algorithm>
#include <array>

namespace dm::bright {
namespace {

uint8_t clampByte(int64_t v) {
    return uint8_t(std::clamp<int64_t>(v, 0, 255));
}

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
    for (int32_t r = top; r < bottom; ++r) {
        uint8_t* p = row(r);
        for (size_t x = firstByte; x < endByte; ++x)
            p[x] = result[p[x]];
    }
    return true;
}

} // namespace dm::bright
