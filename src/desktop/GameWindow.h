#pragma once
#include <irrlicht.h>

#include <vector>

class ErrorReport;
struct _XDisplay; // Xlib's Display

// The window the player sees: made by the game on one monitor, complete before it is mapped
// (size and place, black background, an invisible cursor, WM_CLASS, process id, icons, the
// close protocol, the full-screen state and the wish to bypass a compositor), then handed to
// the engine, which draws into it and reads its input through the same display connection.
//
// The engine opens its own connection; the game's is passed to it instead (XOpenDisplay is
// answered with it while the device is made), since the software renderer exposes none and
// the window must be made before the engine runs. The engine neither closes that
// connection nor destroys the window: this object does both, after the device is dropped.
class GameWindow {
public:
    enum class Renderer { OpenGL, Software };

    // Connects to $DISPLAY and makes the window, unmapped, for the given renderer and
    // creation parameters (the visual must be the one the engine will choose with them).
    // Null when there is no display or no suitable visual; the reason in *problem.
    static GameWindow* open(Renderer renderer, const irr::SIrrlichtCreationParameters& params,
                            const char** problem);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Points the parameters at this window and arms the hand-over of the connection for the
    // next createDeviceEx; input is selected here, so the engine must not make its own child.
    void handTo(irr::SIrrlichtCreationParameters& params) const;
    // Disarms the hand-over once createDeviceEx has returned, whether it took it or not.
    static void endHandOver();

    // Sets the icons (_NET_WM_ICON) and maps the window; with no window manager it also
    // takes the input focus, which a manager would otherwise give it. False when refused.
    bool show(const std::vector<long>& icon);

    _XDisplay* display() const { return display_; }
    unsigned long window() const { return window_; }
    // The window's size now, in pixels, as the server has it.
    irr::core::dimension2d<irr::u32> size() const;
    // Where the window's top-left pixel lies on the screen now.
    irr::core::position2d<irr::s32> screenPosition() const;
    // The rectangle it covers on the screen now.
    irr::core::rect<irr::s32> screenArea() const;
    // The monitor's rectangle it is meant to cover.
    const irr::core::rect<irr::s32>& monitor() const { return monitor_; }
    // A window manager runs (it places the window; without one the game does).
    bool managed() const;
    // Asks the window manager again for full screen: the state removed, then added (EWMH
    // client messages), which makes it place the window anew, whether it dropped the state
    // or kept it and placed the window elsewhere.
    void askFullScreenAgain();
    // After the screen changed, with no window manager to do it: covers the monitor now under
    // the window's middle (else the one the start would choose).
    void followScreen();

    // _NET_WM_ICON's contents for the given pictures: for each its width, its height and its
    // pixels as ARGB, row by row. Format-32 properties travel as C longs, whatever their size.
    static std::vector<long> iconProperty(const std::vector<irr::video::IImage*>& pictures);
    // The property for the game's icon pictures that load through the driver.
    static std::vector<long> gameIcons(irr::video::IVideoDriver* driver);

    // From now on a lost X server ends the game with one line through the report and exit
    // status 1, instead of Xlib's own message.
    static void reportDisplayLoss(ErrorReport* report);

private:
    GameWindow(_XDisplay* display, unsigned long window, unsigned long colormap,
               const irr::core::rect<irr::s32>& monitor);

    _XDisplay* display_;
    unsigned long window_;
    unsigned long colormap_;
    irr::core::rect<irr::s32> monitor_;
};
