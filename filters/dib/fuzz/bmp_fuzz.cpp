// SPDX-License-Identifier: MIT
// BMP reader: anything read must write back to bytes that read as the same picture, and must
// draw without touching memory outside the image or the surface.
#include "filters/dib/vlimgman.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool packed : {false, true}) {
        std::span<const uint8_t> bytes(data, size);
        dm::vl::BmpRead read = packed ? dm::vl::readPackedDib(bytes) : dm::vl::readBmp(bytes);
        if (!read.image) continue;
        const std::vector<uint8_t> written = dm::vl::writeBmp(read.image);
        dm::vl::BmpRead again = dm::vl::readBmp(written);
        if (!again.image ||
            VLGetPitch(again.image) * VLGetHeight(again.image) != VLGetPitch(read.image) * VLGetHeight(read.image) ||
            std::memcmp(VLGetBits(again.image), VLGetBits(read.image),
                        size_t(VLGetPitch(read.image)) * size_t(VLGetHeight(read.image))) != 0)
            std::abort();
        std::vector<uint32_t> pixels(16 * 16);
        VLSurface surface{reinterpret_cast<uint8_t*>(pixels.data()), 16, 16, 64};
        VLRect rect{-3, 2, 20, 9};
        VLDraw(&surface, &rect, read.image, VL_SRCCOPY);
        VLDestroyDIB(again.image);
        VLDestroyDIB(read.image);
    }
    return 0;
}
