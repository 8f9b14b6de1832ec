#pragma once
#include <irrlicht.h>

#include <vector>

struct _XDisplay; // Xlib's Display

// What the X server says about its screen through RandR: the monitors on it, which one the
// game's window should cover, and whether the outputs are Xwayland's (a Wayland compositor
// then owns the pointer and the outputs).
class Monitors {
public:
    // A RandR monitor: its rectangle on the screen, and whether it is the primary one.
    struct Monitor {
        irr::core::rect<irr::s32> area;
        bool primary;
    };

    // The monitor to cover: the one holding the pointer, else the primary, else the first;
    // the whole screen when there are none.
    static irr::core::rect<irr::s32> choose(const std::vector<Monitor>& monitors,
                                            const irr::core::position2d<irr::s32>& pointer,
                                            const irr::core::rect<irr::s32>& screen);
    // The rectangle to cover on the display's default screen now: the monitor holding `point`
    // (the pointer's place when null), else as choose() falls back.
    static irr::core::rect<irr::s32> toCover(_XDisplay* display, const irr::core::position2d<irr::s32>* point = nullptr);
    // The X server is Xwayland.
    static bool xwayland(_XDisplay* display);
};
