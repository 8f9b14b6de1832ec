#pragma once
#include <irrlicht.h>

#include <vector>

// The game's window as the desktop sees it: named to task bars and docks (WM_CLASS, the process
// id and the game's icon) and spread over the whole screen at the desktop's own resolution,
// never by a mode switch, so a crash cannot leave the player's screen changed.
//
// It talks to X11 through the display connection and window that the OpenGL driver exposes.
// The software renderer and the NULL driver expose none: then it does nothing and the game
// plays in its 1024x768 window.
class DesktopWindow {
public:
    // How the window came to cover the screen.
    enum class FullScreen {
        NotPossible,     // no X window to work with, or the server refused: the window stays
        AskedTheManager, // _NET_WM_STATE_FULLSCREEN requested from the running window manager
        SizedItself,     // no window manager: moved to 0,0, sized to the screen and focused
    };

    explicit DesktopWindow(irr::IrrlichtDevice* device);

    // The driver gave an X display and window to work with.
    bool available() const { return display_ != nullptr && window_ != 0; }

    // WM_CLASS ("gorvane", "Gorvane"), _NET_WM_PID with WM_CLIENT_MACHINE, and _NET_WM_ICON
    // from the icon pictures in media.zip (those that load). False when nothing could be set.
    bool nameToDesktop();

    // Covers the screen: through the window manager when one runs, else by sizing the window
    // to the screen and giving it the input focus.
    FullScreen fillScreen();

    // _NET_WM_ICON's contents for the given pictures: for each its width, its height and its
    // pixels as ARGB, row by row. Format-32 properties travel as C longs, whatever their size.
    static std::vector<long> iconProperty(const std::vector<irr::video::IImage*>& pictures);

private:
    // The running window manager's check window (EWMH _NET_SUPPORTING_WM_CHECK), or 0.
    unsigned long windowManager() const;

    irr::IrrlichtDevice* device_;
    void* display_;        // the driver's Display*, borrowed
    unsigned long window_; // the driver's X window
};
