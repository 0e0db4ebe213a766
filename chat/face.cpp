// SPDX-License-Identifier: MIT
#include "chat/face.h"

#include "platform/le.h"

#include <bit>
#include <cstdlib>

namespace dm::chat {
namespace {

// The BMP compression values for uncompressed pixels and for pixels with bit-field masks.
constexpr uint32_t kBiRgb = 0, kBiBitfields = 3;

// Says why, and gives nothing.
struct Refusal {
    // May be null; the refusal text then goes nowhere.
    std::string* why;
    // Returns nullopt, so `return refuse(...)` works in any function that returns an optional.
    std::nullopt_t operator()(const char* text) const {
        if (why) *why = text;
        return std::nullopt;
    }
};

// Scales a bit-field value to eight bits.
uint8_t fieldValue(uint32_t pixel, uint32_t mask) {
    // Rounds to the nearest value. For mask 0x7C00: shift 10, max 31. A field of 16 gives
    // (16×255+15)/31 = 132, and 31 gives 255. The 64-bit product keeps a 32-bit field times 255
    // from overflowing.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t max = mask >> shift;
    const uint32_t v = (pixel & mask) >> shift;
    return uint8_t(max == 0 ? 0 : (uint64_t(v) * 255 + max / 2) / max);
}

class DibPixels {
public:
    // Keeps a reference to the layout, which must outlive this object.
    DibPixels(std::string_view dib, const DibLayout& l) : m_dib(dib), m_l(l) {}

    int width() const { return m_l.width; }
    int rows() const { return std::abs(m_l.height); }

    // Row y counted from the top.
    const uint8_t* row(int y) const {
        // A positive height means rows are stored bottom-up. With height 32, y = 0 reads stored
        // row 31.
        const int stored = m_l.height > 0 ? rows() - 1 - y : y;
        return reinterpret_cast<const uint8_t*>(m_dib.data()) + m_l.pixelOffset + size_t(stored) * m_l.stride;
    }
    // The raw value of pixel x of a row (a palette index, or the packed colour).
    uint32_t raw(const uint8_t* r, int x) const {
        switch (m_l.bitCount) {
        // Leftmost pixel in the high bit: x = 10 reads byte 1, shifted right by 5.
        case 1: return (r[x / 8] >> (7 - x % 8)) & 1;
        // Even x takes the high nibble.
        case 4: return (r[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
        case 8: return r[x];
        case 16: return le::getU16(r + 2 * x);
        // Stored blue, green, red, which gives 0x00RRGGBB.
        case 24: return uint32_t(r[3 * x]) | uint32_t(r[3 * x + 1]) << 8 | uint32_t(r[3 * x + 2]) << 16;
        // Only 32-bit pixels reach here.
        default: return le::getU32(r + 4 * x);
        }
    }
    // The colour of pixel (x, y) as 0x00RRGGBB, and its alpha byte for 32-bit pixels.
    uint32_t rgb(int x, int y, uint8_t* alpha = nullptr) const {
        const uint32_t v = raw(row(y), x);
        if (alpha) *alpha = 0;
        if (m_l.bitCount <= 8) {
            if (v >= m_l.paletteEntries) return 0; // an index beyond the table shows black
            const uint8_t* e = reinterpret_cast<const uint8_t*>(m_dib.data()) + m_l.paletteOffset + 4 * v;
            // Palette entries are blue, green, red, reserved.
            return uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
        // 16-bit pixels always go through masks, since checkDib gives uncompressed ones the 5-5-5
        // masks. Bit-field pixels report alpha 0.
        if (m_l.bitCount == 16 || (m_l.bitCount == 32 && m_l.compression == kBiBitfields)) {
            const uint32_t* m = m_l.masks;
            return uint32_t(fieldValue(v, m[0])) << 16 | uint32_t(fieldValue(v, m[1])) << 8 | fieldValue(v, m[2]);
        }
        // Uncompressed 32-bit pixels carry alpha in the high byte.
        if (m_l.bitCount == 32 && alpha) *alpha = uint8_t(v >> 24);
        return v & 0xFFFFFF;
    }

private:
    std::string_view m_dib;
    const DibLayout& m_l;
};

} // namespace

// Reads the info header and works out where the palette and rows start. It refuses any block whose
// rows would reach past its end. `maxHeight` lets a black-and-white icon's double-height bitmap
// pass.
std::optional<DibLayout> checkDib(std::string_view dib, int maxHeight, std::string* why) {
    const Refusal refuse{why};
    DibLayout l;
    le::ByteReader r(dib);
    uint32_t headerSize = 0, compression = 0, sizeImage = 0, clrUsed = 0;
    int32_t width = 0, height = 0;
    uint16_t planes = 0, bitCount = 0;
    // skip(8) passes over the two resolution fields, which are not used.
    if (!r.readU32(headerSize) || !r.readI32(width) || !r.readI32(height) || !r.readU16(planes) ||
        !r.readU16(bitCount) || !r.readU32(compression) || !r.readU32(sizeImage) || !r.skip(8) ||
        !r.readU32(clrUsed))
        return refuse("the info header is cut short");
    // Only the known info-header sizes are accepted.
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        return refuse("an info header of unknown size");
    if (headerSize > dib.size()) return refuse("the info header is cut short");
    if (planes != 1) return refuse("not one plane");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return refuse("an unknown bit count");
    if (compression != kBiRgb && !(compression == kBiBitfields && (bitCount == 16 || bitCount == 32)))
        return refuse("compressed pixels");
    // INT32_MIN has no positive counterpart; the bound below keeps both signs small.
    if (width < 1 || width > kMaxFaceSide || height == 0 || height < -maxHeight || height > maxHeight)
        return refuse("a size no face has");
    l.width = width;
    l.height = height;
    l.bitCount = bitCount;
    l.compression = compression;

    size_t offset = headerSize;
    // Uncompressed 16-bit pixels are 5-5-5.
    if (bitCount == 16 && compression == kBiRgb) {
        l.masks[0] = 0x7C00, l.masks[1] = 0x03E0, l.masks[2] = 0x001F;
    } else if (compression == kBiBitfields) {
        // The three masks follow a 40-byte header; larger headers hold them inside.
        if (!r.seek(40) || !r.readU32(l.masks[0]) || !r.readU32(l.masks[1]) || !r.readU32(l.masks[2]))
            return refuse("the bit fields are cut short");
        // Only a 40-byte header has its masks outside it, so the palette and rows start 12 bytes
        // later.
        if (headerSize == 40) offset += 12;
    }
    // Zero means a full table for up to 8 bits and none above. Larger depths may still list up to
    // 256 entries, which are stepped over. For example, 4-bit with clrUsed 0 gives 16 entries, 64
    // bytes.
    const uint64_t maxEntries = bitCount <= 8 ? (uint64_t(1) << bitCount) : 256;
    const uint64_t entries = clrUsed != 0 ? clrUsed : (bitCount <= 8 ? maxEntries : 0);
    if (entries > maxEntries) return refuse("a colour table longer than the bit count allows");
    l.paletteOffset = offset;
    l.paletteEntries = size_t(entries);
    l.pixelOffset = offset + size_t(entries) * 4;
    // Each row is padded to 32 bits. Width 5 at 1 bit gives (5+31)/32×4 = 4 bytes; width 32 at 24
    // bits gives 96.
    l.stride = (size_t(width) * bitCount + 31) / 32 * 4;
    const uint64_t pixelBytes = uint64_t(l.stride) * uint64_t(std::abs(height));
    // Checked in this order so that dib.size() - pixelOffset cannot wrap below zero.
    if (l.pixelOffset > dib.size() || pixelBytes > dib.size() - l.pixelOffset)
        return refuse("the pixel rows reach beyond the block");
    // A declared size of 0 passes.
    if (sizeImage > dib.size() - l.pixelOffset)
        return refuse("the declared image size reaches beyond the block");
    return l;
}

// Turns a face into top-down ARGB pixels, or nullopt with the reason in `why`.
std::optional<FacePixels> decodeFace(const FaceImage& face, std::string* why) {
    const Refusal refuse{why};
    if (face.colour.empty()) {
        // A black-and-white icon: one 1-bit bitmap, the AND mask above the XOR image.
        const std::optional<DibLayout> m = checkDib(face.mask, 2 * kMaxFaceSide, why);
        if (!m) return std::nullopt;
        const int h = std::abs(m->height);
        // A 32×64 bitmap gives a 32×32 face.
        if (m->bitCount != 1 || h != 2 * m->width)
            return refuse("a mask without colours that is no black-and-white icon");
        const DibPixels bits(face.mask, *m);
        FacePixels out{m->width, h / 2, std::vector<uint32_t>(size_t(m->width) * size_t(h / 2))};
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                const bool transparent = bits.raw(bits.row(y), x) != 0;
                const bool white = bits.raw(bits.row(y + out.height), x) != 0;
                // A set AND bit is transparent whatever the XOR bit holds. Otherwise a set XOR bit
                // is opaque white and a clear one opaque black.
                out.argb[size_t(y) * out.width + x] = transparent ? 0 : (white ? 0xFFFFFFFF : 0xFF000000);
            }
        return out;
    }
    const std::optional<DibLayout> c = checkDib(face.colour, kMaxFaceSide, why);
    if (!c) return std::nullopt;
    const std::optional<DibLayout> m = checkDib(face.mask, kMaxFaceSide, why);
    if (!m) return std::nullopt;
    // Compared by absolute height, so one bitmap may be top-down and the other bottom-up.
    if (m->width != c->width || std::abs(m->height) != std::abs(c->height))
        return refuse("the mask and the colours differ in size");
    const DibPixels colour(face.colour, *c), mask(face.mask, *m);
    FacePixels out{c->width, std::abs(c->height), {}};
    out.argb.resize(size_t(out.width) * size_t(out.height));
    // Set if any pixel has non-zero alpha. Then the colours' own alpha stands and the mask is
    // ignored.
    bool anyAlpha = false;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            uint8_t alpha = 0;
            const uint32_t rgb = colour.rgb(x, y, &alpha);
            anyAlpha = anyAlpha || alpha != 0;
            out.argb[size_t(y) * out.width + x] = uint32_t(alpha) << 24 | rgb;
        }
    if (!anyAlpha) { // no alpha of its own: the mask decides (a set bit is transparent)
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                // A 1-bit mask is read bit by bit; at other depths, any non-black colour counts as
                // transparent.
                const bool transparent = m->bitCount == 1 ? mask.raw(mask.row(y), x) != 0 : mask.rgb(x, y) != 0;
                uint32_t& p = out.argb[size_t(y) * out.width + x];
                // Pixels the mask keeps become fully opaque.
                p = transparent ? 0 : (p | 0xFF000000);
            }
    }
    return out;
}

// Sizes out of range, or a pixel count that does not match, give an empty FaceImage.
FaceImage encodeFace(const FacePixels& pixels) {
    FaceImage out;
    const int w = pixels.width, h = pixels.height;
    if (w < 1 || h < 1 || w > kMaxFaceSide || h > kMaxFaceSide || pixels.argb.size() != size_t(w) * size_t(h))
        return out;
    // Writes a 40-byte bottom-up header: offset 20 is the image size and 32 the colour count.
    const auto header = [&](std::string& dib, uint16_t bitCount, uint32_t imageSize, uint32_t colours) {
        dib.assign(40, '\0');
        le::putU32(dib.data(), 40);
        le::putI32(dib.data() + 4, w);
        le::putI32(dib.data() + 8, h); // bottom-up
        le::putU16(dib.data() + 12, 1);
        le::putU16(dib.data() + 14, bitCount);
        le::putU32(dib.data() + 20, imageSize);
        le::putU32(dib.data() + 32, colours);
    };
    const size_t maskStride = (size_t(w) + 31) / 32 * 4;
    // A 1-bit mask with a two-entry palette.
    header(out.mask, 1, uint32_t(maskStride * h), 2);
    out.mask.append("\0\0\0\0\xFF\xFF\xFF\0", 8); // black, white
    // A 32-bit colour bitmap with no palette; its rows need no padding.
    header(out.colour, 32, uint32_t(4 * w * h), 0);
    // The bottom row comes first, matching the positive height.
    for (int y = h - 1; y >= 0; --y) {
        std::string maskRow(maskStride, '\0');
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixels.argb[size_t(y) * w + x];
            // Alpha below 128 sets the mask bit, which means transparent. For example, x = 9 sets
            // 0x40 in byte 1.
            if ((p >> 24) < 128) maskRow[x / 8] = char(uint8_t(maskRow[x / 8]) | (0x80 >> (x % 8)));
            char bgra[4];
            // Written little-endian, so the bytes are blue, green, red and alpha, and decodeFace
            // reads the alpha back. When every alpha is 0, decodeFace falls back to this mask.
            le::putU32(bgra, p);
            out.colour.append(bgra, 4);
        }
        out.mask += maskRow;
    }
    return out;
}

} // namespace dm::chat
