// SPDX-License-Identifier: MIT
// Where new memo windows appear: the cascade or the mouse pointer on the primary screen, and
// the growing rectangle that leads the eye from the pointer to a new memo; what the window
// system allows (XWayland on Wayland sessions, translucency with a compositor).
#pragma once

#include "shell/memowindow/memorules.h"

#include <QPoint>
#include <QRect>
#include <QRubberBand>
#include <QTimer>

#include <functional>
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

// Gives a memo without geometry (new, or loaded with width or height 0) its size and place at
// once. With `animate` a rectangle grows from the pointer to that place on a timer and `then`
// runs when it has arrived; otherwise (and on the offscreen platform, where nobody sees it)
// `then` runs before placeMemo returns. Does not show the window: `then` is where to show it.
void placeMemo(MemoWindow& window, const Rect& r, bool animate, const std::function<void()>& then = {});

// A rectangle that grows from a point to a target in ten steps of 18 ms (about a fifth of a
// second) on a timer, so that the event loop goes on meanwhile; at the end it runs `done` and
// deletes itself.
class GrowingRectangle : public QRubberBand {
    Q_OBJECT
public:
    static constexpr int kSteps = 10;
    static constexpr int kStepMs = 18;
    static GrowingRectangle* start(const QPoint& from, const QRect& target, std::function<void()> done);
    int stepsTaken() const { return m_step; }

private:
    GrowingRectangle(const QPoint& from, const QRect& target, std::function<void()> done);
    void step();

    QPoint m_from;
    QRect m_target;
    std::function<void()> m_done;
    QTimer m_timer;
    int m_step = 0;
};

} // namespace dm::memowindow
