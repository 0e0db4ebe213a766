// SPDX-License-Identifier: MIT
// pocketmemo's toolbar and screen pictures, painted in code so that they stay sharp at any
// device pixel ratio.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace dm::pocket {

enum class Picture {
    Menu, NewDrawing, NewMemo, Background, Previous, Next, EditToolbar, ReadOnly,
    PenWidth, PenColour, ClearAll, UndoStroke, RedoStroke,
    Bold, Italic, Underline, Cut, Copy, Paste, Zoom,
    TextMemo, DrawingMemo, // kinds of memo, in the memo list and on the empty screen
};

// The picture at `size` pixels square.
QPixmap picture(Picture which, int size);
// A toolbar icon (16 pixels, and 32 for dense screens).
QIcon icon(Picture which);
// A colour sample for the pen colour menu: `colour` with a thin dark border.
QIcon swatch(const QColor& colour, int width = 24, int height = 14);
// A pen-width sample: a horizontal line `width` pixels thick.
QIcon penSample(int width);

} // namespace dm::pocket
