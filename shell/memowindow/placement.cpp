// SPDX-License-Identifier: MIT
#include "shell/memowindow/placement.h"

#include "shell/memowindow/memowindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRubberBand>
#include <QScreen>

#include <cstdlib>

#ifdef DM_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace dm::memowindow {

bool preferXWayland() {
    // Leaves the choice alone when a platform is already set, when there is no Wayland display, or
    // when no X display exists for XWayland to serve.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    // Only has an effect before the QGuiApplication is built, since Qt picks its platform plugin
    // from this variable then.
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

bool windowOpacityAvailable() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
#if defined(DM_HAVE_XCB) && QT_CONFIG(xcb)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t* c = x11->connection();
    // The screen number is what follows the '.' of the display name (":0.1"), else 0.
    const QByteArray display = qgetenv("DISPLAY");
    // The dot counts only after the last colon: ":0.1" gives "1", while ":0" or a host name with
    // dots before the colon gives "0".
    const int dot = display.lastIndexOf('.');
    const int colon = display.lastIndexOf(':');
    const QByteArray screen = dot > colon ? display.mid(dot + 1) : QByteArray("0");
    const QByteArray name = "_NET_WM_CM_S" + screen;
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom) return false;
    const bool known = atom->atom != XCB_ATOM_NONE;
    xcb_get_selection_owner_reply_t* owner =
        known ? xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr) : nullptr;
    const bool composited = owner && owner->owner != XCB_NONE;
    // XCB replies are malloc'd by the library and freed with free(); free(nullptr), for an owner
    // never asked, does nothing.
    std::free(owner);
    std::free(atom);
    return composited;
#else
    return true; // cannot ask: let the window manager decide
#endif
}

QRect memoScreen() {
    const QScreen* s = QGuiApplication::primaryScreen();
    // Without a primary screen the fallback is a 1024 x 768 area at the origin.
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

Rect newMemoRect(Cascade& cascade, bool atPointer, int width, int height, const std::vector<QPoint>& taken) {
    const QRect screen = memoScreen();
    Rect r;
    if (atPointer) {
        const QPoint p = QCursor::pos() - screen.topLeft();
        r = placeAtPointer(p.x(), p.y(), width, height, screen.width(), screen.height());
    } else {
        std::vector<Point> onScreen;
        for (const QPoint& p : taken) onScreen.push_back({p.x() - screen.left(), p.y() - screen.top()});
        r = cascade.nextFree(screen.width(), screen.height(), width, height, onScreen);
    }
    r.left += screen.left();
    r.top += screen.top();
    return r;
}

void placeMemo(MemoWindow& window, const Rect& r, bool animate, const std::function<void()>& then) {
    // The memo gets its geometry before any animation, so it is set even when it is shown only
    // later in `then`.
    window.placeAt(r);
    if (animate && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        GrowingRectangle::start(QCursor::pos(), QRect(r.left, r.top, r.width, r.height), then);
        return;
    }
    if (then) then();
}

GrowingRectangle* GrowingRectangle::start(const QPoint& from, const QRect& target, std::function<void()> done) {
    // Not parented; it owns itself and ends through deleteLater() after its last step.
    return new GrowingRectangle(from, target, std::move(done));
}

GrowingRectangle::GrowingRectangle(const QPoint& from, const QRect& target, std::function<void()> done)
    : QRubberBand(QRubberBand::Rectangle), m_from(from), m_target(target), m_done(std::move(done)) {
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, &GrowingRectangle::step);
    m_timer.start();
}

void GrowingRectangle::step() {
    ++m_step;
    // Linear steps: from (0,0) to a top-left of (100,50), step 3 gives (300,150)/10 = (30,15);
    // step 10 lands exactly on the target.
    const QPoint tl = m_from + (m_target.topLeft() - m_from) * m_step / kSteps;
    const QPoint br = m_from + (m_target.bottomRight() - m_from) * m_step / kSteps;
    // Normalized because the pointer may lie below or right of the target, putting tl past br.
    setGeometry(QRect(tl, br).normalized());
    show();
    if (m_step < kSteps) return;
    m_timer.stop();
    hide();
    // Runs `done` after the band is hidden, then deletes itself once control returns to the event
    // loop.
    if (m_done) m_done();
    deleteLater();
}

} // namespace dm::memowindow
