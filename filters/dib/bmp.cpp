// SPDX-License-Identifier: MIT
// BMP files and packed DIBs: a 14-byte file header ("BM", file size, two reserved words, offset
// of the pixels), then an info header of 40 bytes or one of its longer versions (52, 56, 108,
// 124), the palette for 8-bit pictures, and the rows bottom-up.
#include "filters/dib/dibdata.h"

#include <cstring>
#include <string>

#include "platform/atomicfile.h"
#include "platform/inputfile.h"
#include "platform/le.h"

namespace dm::vl {
namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

BmpRead refused(BmpStatus status) {
    return {nullptr, status};
}

// Reads the DIB whose info header starts at `infoStart`. `pixelOffset` is the file header's
// offset of the pixels, or 0 when they follow the header, masks and palette directly.
BmpRead readDib(std::span<const uint8_t> bytes, size_t infoStart, uint64_t pixelOffset) {
    le::ByteReader in(bytes.data(), bytes.size());
    uint32_t headerSize = 0;
    if (!in.seek(infoStart) || !in.readU32(headerSize)) return refused(BmpStatus::Truncated);
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        return refused(BmpStatus::UnsupportedHeader);
    if (in.remaining() < headerSize - 4) return refused(BmpStatus::Truncated);
    const uint8_t* h = bytes.data() + infoStart;
    const int32_t width = le::getI32(h + 4);
    const int32_t height = le::getI32(h + 8);
    const uint16_t planes = le::getU16(h + 12);
    const uint16_t bitCount = le::getU16(h + 14);
    const uint32_t compression = le::getU32(h + 16);
    const uint32_t coloursUsed = le::getU32(h + 32);

    if (planes != 1 || (bitCount != 8 && bitCount != 24 && bitCount != 32))
        return refused(BmpStatus::UnsupportedFormat);
    size_t afterHeader = infoStart + headerSize;
    if (compression == kBiBitfields && bitCount == 32) {
        // Only the plain layout (red, green, blue in bytes 2, 1, 0) is taken; a 40-byte header
        // is followed by the three masks, the longer ones hold them.
        const uint8_t* masks = h + 40;
        if (headerSize == kInfoHeaderSize) {
            if (bytes.size() - afterHeader < 12) return refused(BmpStatus::Truncated);
            masks = bytes.data() + afterHeader;
            afterHeader += 12;
        }
        if (le::getU32(masks) != 0x00FF0000 || le::getU32(masks + 4) != 0x0000FF00 ||
            le::getU32(masks + 8) != 0x000000FF)
            return refused(BmpStatus::UnsupportedFormat);
    } else if (compression != kBiRgb) {
        return refused(BmpStatus::UnsupportedFormat);
    }
    if (height < 0) return refused(BmpStatus::TopDown);
    if (width <= 0 || height == 0) return refused(BmpStatus::BadDimensions);

    size_t paletteSize = 0;
    if (bitCount == 8) {
        paletteSize = coloursUsed ? coloursUsed : 256;
        if (paletteSize > 256 || bytes.size() - afterHeader < paletteSize * 4) return refused(BmpStatus::BadPalette);
    }
    const uint64_t paletteEnd = afterHeader + paletteSize * 4;
    if (pixelOffset == 0) pixelOffset = paletteEnd;
    if (pixelOffset < infoStart + headerSize || pixelOffset > bytes.size()) return refused(BmpStatus::PixelsMissing);

    const uint64_t pitch = rowPitch(width, bitCount);
    if (pitch > kMaxPixelBytes / uint64_t(height)) return refused(BmpStatus::BadDimensions);
    const uint64_t pixelBytes = pitch * uint64_t(height);
    if (pixelBytes > bytes.size() - pixelOffset) return refused(BmpStatus::PixelsMissing);

    BmpStatus why = BmpStatus::Ok;
    HVLDIB image = allocateDib(width, height, bitCount, &why);
    if (!image) return refused(why);
    if (bitCount == 8) {
        image->palette.resize(paletteSize);
        std::memcpy(image->palette.data(), bytes.data() + afterHeader, paletteSize * 4);
    }
    std::memcpy(image->bits.data(), bytes.data() + pixelOffset, size_t(pixelBytes));
    return {image, BmpStatus::Ok};
}

} // namespace

const char* bmpStatusText(BmpStatus status) {
    switch (status) {
    case BmpStatus::Ok:
        return "ok";
    case BmpStatus::Truncated:
        return "the headers are cut short";
    case BmpStatus::NotBitmap:
        return "not a BMP file";
    case BmpStatus::UnsupportedHeader:
        return "unknown info header size";
    case BmpStatus::UnsupportedFormat:
        return "compressed, or not 8, 24 or 32 bits per pixel";
    case BmpStatus::BadDimensions:
        return "width or height out of range";
    case BmpStatus::TopDown:
        return "rows stored top-down (negative height)";
    case BmpStatus::BadPalette:
        return "bad palette";
    case BmpStatus::PixelsMissing:
        return "the pixels reach beyond the file";
    case BmpStatus::OutOfMemory:
        return "out of memory";
    }
    return "unknown";
}

BmpRead readBmp(std::span<const uint8_t> bytes) {
    if (bytes.size() < kFileHeaderSize) return refused(BmpStatus::Truncated);
    if (bytes[0] != 'B' || bytes[1] != 'M') return refused(BmpStatus::NotBitmap);
    const uint32_t pixelOffset = le::getU32(bytes.data() + 10);
    // An offset of 0 cannot be right in a file; refuse it rather than guess.
    if (pixelOffset == 0) return refused(BmpStatus::PixelsMissing);
    return readDib(bytes, kFileHeaderSize, pixelOffset);
}

BmpRead readPackedDib(std::span<const uint8_t> bytes) {
    return readDib(bytes, 0, 0);
}

std::vector<uint8_t> writeBmp(HVLDIB image) {
    if (!image) return {};
    const size_t paletteBytes = image->palette.size() * 4;
    const size_t offset = kFileHeaderSize + kInfoHeaderSize + paletteBytes;
    const size_t total = offset + image->bits.size();
    std::vector<uint8_t> out(offset);
    uint8_t* f = out.data();
    f[0] = 'B';
    f[1] = 'M';
    le::putU32(f + 2, uint32_t(total));
    le::putU32(f + 10, uint32_t(offset));
    uint8_t* h = f + kFileHeaderSize;
    le::putU32(h, kInfoHeaderSize);
    le::putI32(h + 4, image->width);
    le::putI32(h + 8, image->height);
    le::putU16(h + 12, 1);
    le::putU16(h + 14, uint16_t(image->bitCount));
    le::putU32(h + 16, kBiRgb);
    le::putU32(h + 20, uint32_t(image->bits.size()));
    le::putU32(h + 32, uint32_t(image->palette.size()));
    if (paletteBytes) std::memcpy(h + kInfoHeaderSize, image->palette.data(), paletteBytes);
    out.insert(out.end(), image->bits.begin(), image->bits.end());
    return out;
}

} // namespace dm::vl

extern "C" {

HVLDIB VLLoadFromMemory(const void* data, size_t size) {
    if (!data) return nullptr;
    return dm::vl::readBmp({static_cast<const uint8_t*>(data), size}).image;
}

HVLDIB VLLoadFromFile(const char* path) {
    if (!path) return nullptr;
    // Nothing larger than the biggest picture this library makes, plus its headers; regular
    // files only.
    std::string bytes;
    if (dm::readFile(path, bytes, dm::vl::kMaxPixelBytes + 4096) != dm::ReadFileStatus::Ok) return nullptr;
    return VLLoadFromMemory(bytes.data(), bytes.size());
}

int VLSaveToFile(HVLDIB image, const char* path) {
    if (!image || !path) return 0;
    const std::vector<uint8_t> bytes = dm::vl::writeBmp(image);
    return dm::writeFileAtomically(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

} // extern "C"
