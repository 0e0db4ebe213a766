// SPDX-License-Identifier: MIT
#include "filters/dib/dibdata.h"

#include <memory>
#include <new>

namespace dm::vl {

// Rounds the row's bits up to a multiple of 32 and turns them into bytes, so every row is padded
// to 4 bytes: width 5 at 24 bits gives 120 bits, (120 + 31) / 32 = 4 words, 16 bytes. Returns 0
// for a width of 0 or less or another bit count.
uint64_t rowPitch(int64_t width, int bitCount) {
    if (width <= 0 || (bitCount != 8 && bitCount != 24 && bitCount != 32)) return 0;
    return (uint64_t(width) * uint64_t(bitCount) + 31) / 32 * 4;
}

// `why` is optional; each refusal writes its status there and returns null, and success writes Ok.
HVLDIB allocateDib(int32_t width, int32_t height, int32_t bitCount, BmpStatus* why) {
    auto refuse = [&](BmpStatus status) {
        if (why) *why = status;
        return HVLDIB(nullptr);
    };
    if (bitCount != 8 && bitCount != 24 && bitCount != 32) return refuse(BmpStatus::UnsupportedFormat);
    const uint64_t pitch = rowPitch(width, bitCount);
    // Dividing the limit by the height instead of multiplying pitch by height cannot overflow, and
    // it keeps the pitch at or below 2^30, so the int32_t cast below keeps its value.
    if (pitch == 0 || height <= 0 || pitch > kMaxPixelBytes / uint64_t(height)) return refuse(BmpStatus::BadDimensions);
    try {
        auto image = std::make_unique<VLDib>();
        image->width = width;
        image->height = height;
        image->bitCount = bitCount;
        image->pitch = int32_t(pitch);
        // Pixels start zeroed; the buffer holds exactly pitch * height bytes.
        image->bits.assign(size_t(pitch) * size_t(height), 0);
        if (bitCount == 8) {
            // 8-bit images get 256 grey entries (i, i, i, 0) in blue, green, red, reserved order,
            // so every index byte has a colour.
            image->palette.resize(256);
            for (int i = 0; i < 256; ++i)
                image->palette[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
        }
        if (why) *why = BmpStatus::Ok;
        // Ownership passes to the caller, who frees it with VLDestroyDIB.
        return image.release();
    } catch (const std::bad_alloc&) {
        return refuse(BmpStatus::OutOfMemory);
    }
}

} // namespace dm::vl

extern "C" {

HVLDIB VLCreateDIB(int32_t width, int32_t height, int32_t bitCount) {
    return dm::vl::allocateDib(width, height, bitCount);
}

void VLDestroyDIB(HVLDIB image) {
    delete image;
}

HVLDIB VLDuplicate(HVLDIB image) {
    if (!image) return nullptr;
    try {
        // Copying VLDib copies both vectors, so the duplicate shares no pixels or palette with the
        // source.
        return new VLDib(*image);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int32_t VLGetBitCount(HVLDIB image) {
    return image ? image->bitCount : 0;
}
int32_t VLGetWidth(HVLDIB image) {
    return image ? image->width : 0;
}
int32_t VLGetHeight(HVLDIB image) {
    return image ? image->height : 0;
}
int32_t VLGetPitch(HVLDIB image) {
    return image ? image->pitch : 0;
}
uint8_t* VLGetBits(HVLDIB image) {
    return image ? image->bits.data() : nullptr;
}

} // extern "C"
