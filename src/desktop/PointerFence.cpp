#include "PointerFence.h"

#include "GameWindow.h"
#include "XErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

using namespace irr;

namespace {

// The ends of the protocol's 16-bit coordinates.
constexpr s32 kFarLow = -32768;
constexpr s32 kFarHigh = 32767;

s32 clamp(s32 value, s32 low, s32 high) { return value < low ? low : value > high ? high : value; }

} // namespace

PointerFence::PointerFence(const GameWindow* window)
    : window_(window), display_(window->display()), xWindow_(window->window()) {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    available_ = XFixesQueryExtension(display_, &eventBase, &errorBase) &&
                 XFixesQueryVersion(display_, &major, &minor) && major >= 5;
}

PointerFence::~PointerFence() { release(); }

void PointerFence::keep(const core::rect<s32>& shown) {
    if (!available_ || shown.getWidth() <= 0 || shown.getHeight() <= 0)
        return;
    const core::rect<s32> area = shown + window_->screenPosition();
    // Before the barriers go up: a pointer outside them could not come back in.
    pullBack(area);
    if (up() && area == area_)
        return;
    release();
    area_ = area;
    // A refused barrier leaves that edge open; Xlib's default would end the game.
    XErrorTrap errors(display_);
    const s32 left = area.UpperLeftCorner.X, top = area.UpperLeftCorner.Y;
    const s32 right = area.LowerRightCorner.X, bottom = area.LowerRightCorner.Y;
    // The server holds the pointer at left and top, and one pixel short of right and
    // bottom. Each barrier runs past the picture's corners to the farthest coordinate the
    // protocol carries: barriers ending at a corner on the screen's edge let one large
    // diagonal jump slip past it (the server clamps to the screen before it looks at them).
    const s32 edges[4][4] = {{left, kFarLow, left, kFarHigh},
                             {right, kFarLow, right, kFarHigh},
                             {kFarLow, top, kFarHigh, top},
                             {kFarLow, bottom, kFarHigh, bottom}};
    for (const auto& e : edges)
        if (const PointerBarrier barrier = XFixesCreatePointerBarrier(display_, xWindow_, e[0], e[1], e[2], e[3], 0, 0, nullptr))
            barriers_[count_++] = barrier;
    errors.allAccepted();
}

void PointerFence::pullBack(const core::rect<s32>& area) {
    const Window root = DefaultRootWindow(display_);
    Window rootReturn = 0, child = 0;
    int x = 0, y = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    // False when the pointer is on another screen: nothing to pull back from there.
    if (!XQueryPointer(display_, root, &rootReturn, &child, &x, &y, &windowX, &windowY, &buttons))
        return;
    const s32 insideX = clamp(x, area.UpperLeftCorner.X, area.LowerRightCorner.X - 1);
    const s32 insideY = clamp(y, area.UpperLeftCorner.Y, area.LowerRightCorner.Y - 1);
    if (insideX != x || insideY != y) {
        XWarpPointer(display_, None, root, 0, 0, 0, 0, insideX, insideY);
        XFlush(display_);
    }
}

void PointerFence::release() {
    for (int i = 0; i < count_; ++i)
        XFixesDestroyPointerBarrier(display_, barriers_[i]);
    if (count_ > 0)
        XFlush(display_);
    count_ = 0;
}
