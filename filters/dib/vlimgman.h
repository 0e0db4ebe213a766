// SPDX-License-Identifier: MIT
// vlimgman: device-independent bitmaps (DIBs) for the image filters and the background tools.
// An image is an opaque handle owned by whoever created it (freed with VLDestroyDIB). Pixels are
// stored as Windows keeps them: rows bottom-up (the first stored row is the picture's bottom
// row), each row padded to a multiple of 4 bytes, 24-bit pixels as blue, green, red. Images of
// 8 bits (with a palette), 24 and 32 bits per pixel exist; the filters accept 24-bit ones only.
//
// The C functions are the library's exports (the filter host and every plug-in call them); the
// C++ part below reports why a BMP was refused, for tools and tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#define VL_EXPORT __attribute__((visibility("default")))

struct VLDib;
typedef VLDib* HVLDIB;

// A rectangle in picture coordinates (row 0 is the top row); right and bottom are exclusive.
struct VLRect {
    int32_t left, top, right, bottom;
};

// What a memory device context holds: a surface of 32-bit pixels 0xffRRGGBB in native byte order
// (Qt's QImage::Format_RGB32), rows top-down `stride` bytes apart.
struct VLSurface {
    uint8_t* pixels;
    int32_t width, height;
    int32_t stride;
};

// The one raster operation VLDraw knows: copy the source.
inline constexpr uint32_t VL_SRCCOPY = 0x00CC0020;
// Resource type of bitmaps: a packed DIB (the header, the palette, the pixels; no file header).
inline constexpr uint32_t VL_RT_BITMAP = 2;

// Resources of a module: a module that carries any exports `VLResources` (C linkage) of this type.
struct VLResourceEntry {
    uint32_t name;
    uint32_t type;
    const uint8_t* data;
    size_t size;
};
struct VLResourceTable {
    uint32_t count;
    const VLResourceEntry* entries;
};

extern "C" {

// A new image of the given size, every pixel 0 (an 8-bit image gets a grey-scale palette).
// Null for a size of 0 or less, a bit count other than 8, 24 or 32, or more than 1 GiB of pixels.
VL_EXPORT HVLDIB VLCreateDIB(int32_t width, int32_t height, int32_t bitCount);
VL_EXPORT void VLDestroyDIB(HVLDIB image); // null allowed
// An independent copy; null for a null image or when memory runs out.
VL_EXPORT HVLDIB VLDuplicate(HVLDIB image);

// 0 for a null image.
VL_EXPORT int32_t VLGetBitCount(HVLDIB image);
VL_EXPORT int32_t VLGetWidth(HVLDIB image);
VL_EXPORT int32_t VLGetHeight(HVLDIB image);
VL_EXPORT int32_t VLGetPitch(HVLDIB image); // bytes from one stored row to the next
// The first stored row (the bottom row of the picture); null for a null image.
VL_EXPORT uint8_t* VLGetBits(HVLDIB image);

// A BMP file (uncompressed 8, 24 or 32 bits per pixel, rows bottom-up); null when the bytes are
// not one (see dm::vl::readBmp for the reasons).
VL_EXPORT HVLDIB VLLoadFromMemory(const void* data, size_t size);
VL_EXPORT HVLDIB VLLoadFromFile(const char* path);
// Writes the image as a BMP file, replacing the target whole; false on any failure.
VL_EXPORT int VLSaveToFile(HVLDIB image, const char* path);

// The bitmap resource `name` of `type` (VL_RT_BITMAP) in a loaded module (a handle as
// dlopen gives it; null for the program itself). Null when the module carries no such
// resource or the resource is not a DIB this library reads.
VL_EXPORT HVLDIB VLLoadFromResource(void* module, uint32_t name, uint32_t type);

// Draws the image stretched into `rect` of the surface, averaging the source pixels under each
// target pixel (half-tone stretching); parts outside the surface are left out. Only VL_SRCCOPY is
// known: other operations, a null image or surface draw nothing and answer false.
VL_EXPORT int VLDraw(VLSurface* surface, const VLRect* rect, HVLDIB image, uint32_t rasterOperation);

} // extern "C"

namespace dm::vl {

enum class BmpStatus {
    Ok,
    Truncated,         // the headers end early
    NotBitmap,         // no "BM" signature
    UnsupportedHeader, // an info header size this library does not know
    UnsupportedFormat, // compression, planes, or a bit count other than 8, 24, 32
    BadDimensions,     // width or height of 0 or less, or beyond 1 GiB of pixels
    TopDown,           // negative height: rows stored top-down are not taken
    BadPalette,        // more colours than the bit count allows, or the palette cut short
    PixelsMissing,     // the pixel offset or the rows reach beyond the data
    OutOfMemory,
};
VL_EXPORT const char* bmpStatusText(BmpStatus status);

struct BmpRead {
    HVLDIB image = nullptr; // owned by the caller
    BmpStatus status = BmpStatus::Truncated;
};

// A whole BMP file. Every size is checked against the bytes really present before anything is
// allocated.
VL_EXPORT BmpRead readBmp(std::span<const uint8_t> bytes);
// A packed DIB: the info header, the palette and the pixels, as bitmap resources hold them.
VL_EXPORT BmpRead readPackedDib(std::span<const uint8_t> bytes);
// The image as a BMP file: 14-byte file header, 40-byte info header, palette (8-bit), pixels.
VL_EXPORT std::vector<uint8_t> writeBmp(HVLDIB image);

} // namespace dm::vl
