/*
 * Swaps in a handler that counts errors in a process-wide counter, which each new trap sets back
 * to zero.
 */
#include "XErrorTrap.h"

#include <X11/Xlib.h>

namespace {

int errorCount = 0;

int countError(Display*, XErrorEvent*) {
    ++errorCount;
    return 0;
}

} // namespace

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
    // Lets errors of earlier requests reach the previous handler, so they do not count here.
    XSync(display_, False);
    errorCount = 0;
    previous_ = reinterpret_cast<int (*)(Display*, void*)>(XSetErrorHandler(&countError));
}

XErrorTrap::~XErrorTrap() { XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous_)); }

bool XErrorTrap::allAccepted() {
    XSync(display_, False);
    return errorCount == 0;
}
