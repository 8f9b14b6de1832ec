#include "WindowFocus.h"

#include "XErrorTrap.h"

#include <X11/Xlib.h>

bool WindowFocus::held() const {
    // The focused window may be destroyed while we walk up from it.
    XErrorTrap errors(display_);
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(display_, &focus, &revertTo);
    // None and PointerRoot are no window of ours; walk up from anything else.
    while (focus != None && focus != PointerRoot) {
        if (focus == window_)
            return true;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, focus, &root, &parent, &children, &count) || !errors.allAccepted())
            return false;
        if (children)
            XFree(children);
        if (focus == root)
            return false;
        focus = parent;
    }
    return false;
}
