#pragma once
#include <irrlicht.h>

struct _XDisplay; // Xlib's Display

// Keeps the pointer on the shown picture while the game has the focus: XFixes pointer
// barriers along its four edges. They stop the pointer's relative motion there (a mouse),
// not a tablet's absolute motion, and leave other clients' key and pointer grabs working,
// unlike a pointer grab confined to a window. A pointer outside when they go up is moved
// inside first, since barriers never move it themselves.
class PointerFence {
public:
    PointerFence(_XDisplay* display, unsigned long window);
    ~PointerFence(); // releases the barriers
    PointerFence(const PointerFence&) = delete;
    PointerFence& operator=(const PointerFence&) = delete;

    // Barriers around `area`, given in screen pixels; rebuilt only when it changed.
    void keep(const irr::core::rect<irr::s32>& area);
    // Takes the barriers down; the pointer is free.
    void release();
    bool up() const { return count_ > 0; }

private:
    _XDisplay* display_;     // borrowed
    unsigned long window_;
    bool available_ = false; // the server has XFixes 5 barriers; without them the fence does nothing
    unsigned long barriers_[4] = {};
    int count_ = 0;
    irr::core::rect<irr::s32> area_;
};
