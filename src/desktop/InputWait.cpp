#include "InputWait.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

using namespace irr;

InputWait::InputWait(IrrlichtDevice* device, bool watchDisplay, void* display)
    : display_(watchDisplay ? display : nullptr) {
    video::IVideoDriver* driver = device->getVideoDriver();
    // Only the OpenGL driver fills in the handles; the others leave them zero.
    if (watchDisplay && !display_ && driver->getDriverType() == video::EDT_OPENGL)
        display_ = driver->getExposedVideoData().OpenGLLinux.X11Display;
}

void InputWait::upTo(double ms) {
    if (ms <= 0.0)
        return;
    if (!display_) {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
        return;
    }
    Display* display = static_cast<Display*>(display_);
    // Events Xlib has already read off the socket (while drawing, say) would never wake the
    // poll below; this also sends whatever requests are still buffered.
    if (XEventsQueued(display, QueuedAfterFlush) > 0)
        return;
    pollfd connection = {ConnectionNumber(display), POLLIN, 0};
    const double seconds = std::floor(ms / 1000.0);
    const timespec timeout = {static_cast<time_t>(seconds), static_cast<long>((ms - seconds * 1000.0) * 1e6)};
    // A signal ends the wait early (EINTR), which is what a quit signal wants.
    ppoll(&connection, 1, &timeout, nullptr);
}
