#pragma once
// mutter in X11 mode on $DISPLAY: GNOME's window manager and compositor, which redirects and
// composites every window unless it asks to be left alone, and animates windows as they
// open. In a D-Bus session of its own, for as long as this lives.
#include <sys/types.h>

namespace testsupport {

class Mutter {
public:
    static bool installed();
    Mutter();
    ~Mutter(); // stops it and its D-Bus session
    Mutter(const Mutter&) = delete;
    Mutter& operator=(const Mutter&) = delete;

    // It runs and has announced itself on the root window (_NET_SUPPORTING_WM_CHECK).
    bool running() const { return running_; }

private:
    pid_t pid_ = -1;
    bool running_ = false;
};

} // namespace testsupport
