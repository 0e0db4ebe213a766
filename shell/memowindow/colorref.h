// SPDX-License-Identifier: MIT
// COLORREF conversions for the memo window (the program-wide ones of platform/qt).
#pragma once

#include "platform/qt/colorref.h"

namespace dm::memowindow {

using qt::fromColorRef;
using qt::toColorRef;

} // namespace dm::memowindow
