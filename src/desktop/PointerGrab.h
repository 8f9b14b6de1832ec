#pragma once
#include "PointerHold.h"

struct _XDisplay; // Xlib's Display

// Keeps the pointer on the shown picture under Xwayland, where barriers hold only the motion
// made inside the X server and the compositor moves the real pointer: a pointer grab confined
// to a child of the window that covers the picture, which Xwayland turns into the compositor's
// pointer confinement. It must be made on the connection the engine reads, so that the grab's
// events reach it. Another client's grab makes it fail, and a grab can be undone by another
// client's attempt: it is asked for again at every frame, never fatal.
class PointerGrab : public PointerHold {
public:
    PointerGrab(_XDisplay* display, unsigned long window);
    ~PointerGrab() override; // lets go of the pointer and removes the child
    PointerGrab(const PointerGrab&) = delete;
    PointerGrab& operator=(const PointerGrab&) = delete;

    // Confines the pointer to `shown`, given in the window's pixels; asks again at each call.
    void keep(const irr::core::rect<irr::s32>& shown) override;
    // Lets go of the pointer.
    void release() override;

private:
    _XDisplay* display_;    // borrowed
    unsigned long window_;
    unsigned long confine_; // InputOnly child over the picture; 0 when refused
    irr::core::rect<irr::s32> area_;
    bool held_ = false; // the last request was granted
};
