// SPDX-License-Identifier: MIT
// Where new memo windows appear: the cascade or the mouse pointer on the primary screen, and
// the growing rectangle that leads the eye from the pointer to a new memo; what the window
// system allows (XWayland on Wayland sessions, translucency with a compositor).
#pragma once

#include "shell/memowindow/memorules.h"

#include <QPoint>
#include <QRect>

#include <vector>

namespace dm::memowindow {

class MemoWindow;

// Memo windows place themselves and keep their stacking, which Wayland does not let clients
// do. Call before the application object exists: on a Wayland session with XWayland at hand
// (DISPLAY set) and no platform chosen (QT_QPA_PLATFORM unset), chooses "xcb". Returns true
// when it did.
bool preferXWayland();

// Whether whole-window opacity shows: on X11 only while a compositing manager runs (it owns
// the _NET_WM_CM_S<screen> selection); never on other window systems. Needs the application.
bool windowOpacityAvailable();

// The screen memo windows are placed on: the primary screen's geometry.
QRect memoScreen();

// The rectangle of a new memo of `width` x `height`: the next cascade position where none of
// the memos at `taken` (top-left corners of the visible memos, screen coordinates) sits, or
// centred on the mouse pointer and pushed inside the screen.
Rect newMemoRect(Cascade& cascade, bool atPointer, int width, int height, const std::vector<QPoint>& taken = {});

// Gives a memo without geometry (new, or loaded with width or height 0) its size and place;
// with `animate`, a rectangle grows from the pointer to it first. Does not show the window.
void placeMemo(MemoWindow& window, const Rect& r, bool animate);

} // namespace dm::memowindow
