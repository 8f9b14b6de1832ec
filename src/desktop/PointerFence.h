#pragma once
#include "PointerHold.h"

struct _XDisplay; // Xlib's Display
class GameWindow;

// Keeps the pointer on the shown picture on X: XFixes pointer barriers along its four edges.
// They stop the pointer's relative motion there (a mouse) and leave other clients' key and
// pointer grabs working, unlike a pointer grab confined to a window. Absolute motion (a
// tablet, a touch screen, another client's warp) passes them, and they never move a pointer
// themselves: one found outside at a frame is moved to the picture's nearest point.
class PointerFence : public PointerHold {
public:
    explicit PointerFence(const GameWindow* window); // borrowed; outlives the fence
    ~PointerFence() override; // releases the barriers
    PointerFence(const PointerFence&) = delete;
    PointerFence& operator=(const PointerFence&) = delete;

    // Barriers around the shown picture on the screen, rebuilt only when it moved; a pointer
    // outside it is put back on it.
    void keep(const irr::core::rect<irr::s32>& shown) override;
    // Takes the barriers down.
    void release() override;

private:
    const GameWindow* window_;
    _XDisplay* display_;     // the window's
    unsigned long xWindow_;
    bool available_ = false; // the server has XFixes 5 barriers; without them the fence does nothing
    unsigned long barriers_[4] = {};
    int count_ = 0;
    irr::core::rect<irr::s32> area_; // the barriers' rectangle, in screen pixels

    bool up() const { return count_ > 0; }
    // Moves a pointer found outside `area` to its nearest pixel.
    void pullBack(const irr::core::rect<irr::s32>& area);
};
