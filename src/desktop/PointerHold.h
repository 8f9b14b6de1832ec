#pragma once
#include <irrlicht.h>

// Keeps the pointer on the shown picture while the game holds it. How depends on the X
// server, chosen once for the window: barriers on X (PointerFence), a confined grab under
// Xwayland, where the compositor moves the real pointer (PointerGrab).
class PointerHold {
public:
    virtual ~PointerHold() = default;
    // Keeps the pointer on `shown`, given in the window's pixels; called at every frame while
    // the game holds the pointer, and cheap when nothing changed.
    virtual void keep(const irr::core::rect<irr::s32>& shown) = 0;
    // Lets go; the pointer is free.
    virtual void release() = 0;
};
