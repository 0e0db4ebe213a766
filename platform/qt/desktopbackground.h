// SPDX-License-Identifier: MIT
// The colour the desktop itself is painted with, for memos that take on the desktop's colour:
// the Plasma wallpaper colour or GNOME's background colour where those desktops run, else the
// X root window's background (its wallpaper pixmap, or the root window itself where no window
// covers it), else the toolkit's window colour.
#pragma once

#include <QColor>

namespace dm::qt {

QColor desktopBackgroundColour();

} // namespace dm::qt
