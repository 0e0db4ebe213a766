// SPDX-License-Identifier: MIT
// The memo colour table: 13 entries, each with six COLORREF values (0x00BBGGRR). A memo colour
// code is an index into it, or kCustomColourFlag plus a COLORREF used as the fill directly.
#pragma once

#include <cstdint>

namespace dm::settings {

struct MemoColourEntry {
    uint32_t kind0, kind1, fillTrueColour, fillPalette, kind3, kind4;
};

inline constexpr int kMemoColourCount = 13;
inline constexpr int kPaletteMemoColourCount = 7; // entries offered on displays of 256 colours or fewer

inline constexpr MemoColourEntry kMemoColours[kMemoColourCount] = {
    {0x000000, 0xff0000, 0x99ffff, 0x00ffff, 0xffffff, 0x00c0c0},
    {0x000000, 0xff0000, 0xff99ff, 0xff00ff, 0xffffff, 0xc000c0},
    {0x000000, 0x0000ff, 0xffff99, 0xffff00, 0xffffff, 0xc0c000},
    {0x000000, 0xff0000, 0x9999ff, 0x0000ff, 0xffffff, 0x0000c0},
    {0x000000, 0xff0000, 0x99ff99, 0x00ff00, 0xffffff, 0x00c000},
    {0x000000, 0x00ffff, 0xff9999, 0xff0000, 0xffffff, 0xc00000},
    {0x000000, 0xff0000, 0xdcdcdc, 0xc0c0c0, 0xffffff, 0x808080},
    {0x000000, 0xff0000, 0x9098a8, 0xff00ff, 0xffffff, 0x402840},
    {0x000000, 0xff0000, 0xb8c088, 0xffff00, 0xffffff, 0x434826},
    {0x000000, 0xff0000, 0xb7afcf, 0x00ffff, 0xffffff, 0x362e4e},
    {0x000000, 0xff0000, 0xc8b99d, 0xffff00, 0xffffff, 0x50442e},
    {0x000000, 0xff0000, 0xa8c8a2, 0x00ff00, 0xffffff, 0x385432},
    {0x000000, 0xff0000, 0x9dd5ec, 0x00ff00, 0xffffff, 0x114155},
};

// The fill COLORREF of a memo colour code on a display of `colourDepth` bits per pixel.
constexpr uint32_t memoFillColour(uint32_t code, int colourDepth) {
    if (code & 0x01000000) return code & 0x00FFFFFF;
    const MemoColourEntry& e = kMemoColours[code < kMemoColourCount ? code : 0];
    return colourDepth > 8 ? e.fillTrueColour : e.fillPalette;
}

} // namespace dm::settings
