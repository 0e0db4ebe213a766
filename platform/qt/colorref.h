// SPDX-License-Identifier: MIT
// COLORREF (0x00BBGGRR, as memo files, ink strokes and settings store colours) to QColor and
// back. The high byte is not a colour and is ignored.
#pragma once

#include <QColor>

#include <cstdint>

namespace dm::qt {

inline QColor fromColorRef(uint32_t ref) {
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}
inline uint32_t toColorRef(const QColor& c) {
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

} // namespace dm::qt
