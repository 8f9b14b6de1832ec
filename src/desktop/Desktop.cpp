/*
 * Bundles the helpers that tend the game window and drives them once per frame in a fixed order:
 * placement, then screen changes, then the pointer. The way to hold the pointer is chosen at
 * construction and kept for the object's life.
 */
#include "Desktop.h"

#include "GameWindow.h"
#include "Monitors.h"
#include "PlacementCheck.h"
#include "PointerFence.h"
#include "PointerGrab.h"
#include "ScreenWatch.h"
#include "WindowFocus.h"

namespace {

// Under Xwayland barriers hold only motion made inside the X server, not the real pointer.
PointerHold* pointerHoldFor(const GameWindow& window) {
    if (Monitors::xwayland(window.display()))
        return new PointerGrab(window.display(), window.window());
    return new PointerFence(&window);
}

} // namespace

Desktop::Desktop(GameWindow* window)
    : window_(window), focus_(new WindowFocus(window->display(), window->window())),
      pointer_(pointerHoldFor(*window)), placement_(new PlacementCheck(window)), screens_(new ScreenWatch()) {}

// Only the helpers are owned, and they go in reverse order of creation; the window stays, as its
// destructor closes the connection they were given.
Desktop::~Desktop() {
    delete screens_;
    delete placement_;
    delete pointer_;
    delete focus_;
}

bool Desktop::focusHeld() const { return focus_->held(); }

bool Desktop::frame(bool holdPointer, const irr::core::rect<irr::s32>& shown) {
    // Kept for the return value, so the screen and pointer steps still run while this is false.
    const bool placed = placement_->check();
    if (screens_->changed())
        window_->followScreen();
    if (holdPointer)
        pointer_->keep(shown);
    else
        pointer_->release();
    return placed;
}

void Desktop::letGo() { pointer_->release(); }
