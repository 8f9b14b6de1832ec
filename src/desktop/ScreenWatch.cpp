/*
 * Drains a private X connection for RandR events; when the connection or the extension is lacking,
 * display_ stays null and changed() answers false.
 */
#include "ScreenWatch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

ScreenWatch::ScreenWatch() {
    display_ = XOpenDisplay(nullptr);
    int errorBase = 0;
    if (display_ && !XRRQueryExtension(display_, &eventBase_, &errorBase)) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
    if (!display_)
        return;
    XRRSelectInput(display_, DefaultRootWindow(display_), RRScreenChangeNotifyMask);
    // Sends the selection now: left in Xlib's buffer until the first changed(), it would miss the
    // changes made before that.
    XFlush(display_);
}

ScreenWatch::~ScreenWatch() {
    if (display_)
        XCloseDisplay(display_);
}

bool ScreenWatch::changed() {
    if (!display_)
        return false;
    bool seen = false;
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == eventBase_ + RRScreenChangeNotify) {
            XRRUpdateConfiguration(&event);
            seen = true;
        }
    }
    return seen;
}
