// SPDX-License-Identifier: MIT
// Custom chat faces: the two packed device-independent bitmaps of an icon (its mask and its
// colours) that travel in ChatFace and ChatMember, checked and turned into pixels, and made from
// pixels for our own face. Every size a bitmap declares is checked against the bytes of its
// block before a pixel is read; nothing is ever read beyond the block.
#pragma once

#include "chat/wire.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dm::chat {

// Faces are icons; no face is wider or taller than this (a black-and-white icon's mask holds
// two images, so it may be twice as tall).
inline constexpr int kMaxFaceSide = 64;

// Pixels of a face, rows top to bottom, each 0xAARRGGBB (not premultiplied).
struct FacePixels {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    friend bool operator==(const FacePixels&, const FacePixels&) = default;
};

// The packed DIB's header facts once checked against its block.
struct DibLayout {
    int width = 0, height = 0; // height as stored: positive bottom-up, negative top-down
    int bitCount = 0;
    uint32_t compression = 0;
    size_t paletteOffset = 0, paletteEntries = 0;
    uint32_t masks[3] = {0, 0, 0}; // bit fields (16 and 32 bits with compression 3)
    size_t pixelOffset = 0, stride = 0;
};

// Checks a packed DIB: an info header of a known size (40, 52, 56, 108 or 124 bytes), one
// plane, 1, 4, 8, 16, 24 or 32 bits, uncompressed or bit fields, a width of 1..kMaxFaceSide and
// a height of 1..maxHeight rows either way, a colour table no longer than the bit count allows,
// and every row, the colour table and the declared image size inside the block. nullopt with
// `why` set when anything fails.
std::optional<DibLayout> checkDib(std::string_view dib, int maxHeight, std::string* why = nullptr);

// The face two bitmaps show: the colour bitmap's pixels, transparent where the mask says so
// (or by the colour bitmap's own alpha when it has one). An empty colour block with a 1-bit mask
// twice as tall as wide is a black-and-white icon (AND rows above XOR rows). nullopt when either
// bitmap fails its check or the two disagree in size.
std::optional<FacePixels> decodeFace(const FaceImage& face, std::string* why = nullptr);

// Our face as Windows desktops draw icons: a 1-bit mask (bit set where a pixel is mostly
// transparent) and a 32-bit bottom-up colour bitmap with alpha. Pixels beyond kMaxFaceSide are
// not sent: the caller scales the picture first (an empty image gives an empty FaceImage).
FaceImage encodeFace(const FacePixels& pixels);

} // namespace dm::chat
