// SPDX-License-Identifier: MIT
// VLDraw: stretching an image into a rectangle of a 32-bit surface. Each target pixel is the
// mean of the source pixels its area covers, so a large picture shrunk into a small preview
// keeps its tones instead of flickering between dropped pixels.
#include "filters/dib/dibdata.h"

#include <algorithm>
#include <vector>

namespace {

struct Span {
    int32_t first, last; // source pixels [first, last)
};

// Blue, green, red of the pixel at column x of a stored row.
inline void pixelAt(const VLDib& image, const uint8_t* row, int32_t x, uint32_t& b, uint32_t& g, uint32_t& r) {
    if (image.bitCount == 8) {
        const size_t index = row[x];
        if (index < image.palette.size()) {
            const auto& c = image.palette[index];
            b = c[0], g = c[1], r = c[2];
        } else {
            b = g = r = 0;
        }
        return;
    }
    const uint8_t* p = row + size_t(x) * size_t(image.bitCount / 8);
    b = p[0], g = p[1], r = p[2];
}

} // namespace

extern "C" int VLDraw(VLSurface* surface, const VLRect* rect, HVLDIB image, uint32_t rasterOperation) {
    if (!surface || !surface->pixels || !rect || !image || rasterOperation != VL_SRCCOPY) return 0;
    const int64_t targetWidth = int64_t(rect->right) - rect->left;
    const int64_t targetHeight = int64_t(rect->bottom) - rect->top;
    if (targetWidth <= 0 || targetHeight <= 0) return 1;
    // Only the part of the rectangle on the surface is worked out.
    const int32_t x0 = std::max(rect->left, 0), x1 = std::min(rect->right, surface->width);
    const int32_t y0 = std::max(rect->top, 0), y1 = std::min(rect->bottom, surface->height);
    if (x1 <= x0 || y1 <= y0) return 1;
    // The source columns under each visible target column.
    std::vector<Span> columns(size_t(x1 - x0));
    for (int32_t x = x0; x < x1; ++x) {
        const int64_t i = int64_t(x) - rect->left;
        auto first = int32_t(i * image->width / targetWidth);
        auto last = int32_t((i + 1) * image->width / targetWidth);
        columns[size_t(x - x0)] = {first, std::max(last, first + 1)};
    }
    for (int32_t y = y0; y < y1; ++y) {
        const int64_t i = int64_t(y) - rect->top;
        const auto first = int32_t(i * image->height / targetHeight);
        const auto last = std::max(int32_t((i + 1) * image->height / targetHeight), first + 1);
        auto* out = reinterpret_cast<uint32_t*>(surface->pixels + int64_t(y) * surface->stride);
        for (int32_t x = x0; x < x1; ++x) {
            const Span& c = columns[size_t(x - x0)];
            uint64_t sb = 0, sg = 0, sr = 0;
            for (int32_t sy = first; sy < last; ++sy) {
                // Picture row sy (0 = top) is stored row height - 1 - sy.
                const uint8_t* row = image->bits.data() + size_t(image->height - 1 - sy) * size_t(image->pitch);
                for (int32_t sx = c.first; sx < c.last; ++sx) {
                    uint32_t b, g, r;
                    pixelAt(*image, row, sx, b, g, r);
                    sb += b, sg += g, sr += r;
                }
            }
            const uint64_t n = uint64_t(last - first) * uint64_t(c.last - c.first);
            out[x] = 0xFF000000u | uint32_t((sr + n / 2) / n) << 16 | uint32_t((sg + n / 2) / n) << 8 |
                     uint32_t((sb + n / 2) / n);
        }
    }
    return 1;
}
