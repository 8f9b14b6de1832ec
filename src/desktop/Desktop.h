#pragma once
#include <irrlicht.h>

class GameWindow;
class PlacementCheck;
class PointerHold;
class ScreenWatch;
class WindowFocus;

// Everything the game asks of the desktop about its window, once it plays in a window of its
// own making: whether the focus is still its own, the pointer held on the picture (by the
// means the X server allows, chosen once), the window's place (asked for again after a
// window manager's slip, moved with a screen change where none runs).
class Desktop {
public:
    explicit Desktop(GameWindow* window); // borrowed; outlives this
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The X input focus is still the window's, though the engine counts it inactive (another
    // client only grabbed the keyboard).
    bool focusHeld() const;
    // Once a frame: the window's place, then the pointer kept on `shown` (the picture, in the
    // window's pixels) while `holdPointer`, else let go. False while a window manager is
    // still to put the window in its place, for the first seconds at most: draw nothing then.
    bool frame(bool holdPointer, const irr::core::rect<irr::s32>& shown);
    // The pointer free at once: the game is over.
    void letGo();

private:
    GameWindow* window_;
    WindowFocus* focus_;
    PointerHold* pointer_;
    PlacementCheck* placement_;
    ScreenWatch* screens_;
};
