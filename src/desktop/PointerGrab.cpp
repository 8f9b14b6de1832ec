#include "PointerGrab.h"

#include "XErrorTrap.h"

#include <X11/Xlib.h>

using namespace irr;

namespace {

// What the engine reads from the pointer; with owner_events the events still go to the
// window under the pointer, as without the grab.
constexpr unsigned int kPointerMask = PointerMotionMask | ButtonPressMask | ButtonReleaseMask;

} // namespace

PointerGrab::PointerGrab(Display* display, unsigned long window) : display_(display), window_(window), confine_(0) {
    XErrorTrap errors(display_);
    XSetWindowAttributes attributes = {};
    // Input only: it draws nothing and, selecting nothing, passes every event on to the window.
    const Window child = XCreateWindow(display_, window_, 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &attributes);
    XMapWindow(display_, child);
    if (errors.allAccepted())
        confine_ = child;
}

PointerGrab::~PointerGrab() {
    release();
    if (confine_) {
        XErrorTrap errors(display_); // the window may be gone with a lost server
        XDestroyWindow(display_, confine_);
        errors.allAccepted();
    }
}

void PointerGrab::keep(const core::rect<s32>& shown) {
    if (!confine_ || shown.getWidth() <= 0 || shown.getHeight() <= 0)
        return;
    XErrorTrap errors(display_);
    if (!(shown == area_)) {
        area_ = shown;
        XMoveResizeWindow(display_, confine_, shown.UpperLeftCorner.X, shown.UpperLeftCorner.Y,
                          static_cast<unsigned>(shown.getWidth()), static_cast<unsigned>(shown.getHeight()));
    }
    // The server moves a pointer that is outside into the child; asked again by the same
    // client, a grab is only renewed.
    held_ = XGrabPointer(display_, window_, True, kPointerMask, GrabModeAsync, GrabModeAsync, confine_, None,
                         CurrentTime) == GrabSuccess;
    if (!errors.allAccepted())
        held_ = false;
}

void PointerGrab::release() {
    if (!held_)
        return;
    XUngrabPointer(display_, CurrentTime);
    XFlush(display_);
    held_ = false;
}
