#pragma once
// sway 1.7, a wlroots compositor, headless (no GPU, no input devices, the pixman renderer)
// with Xwayland: a tiling Wayland desktop on which the game runs as an X client of Xwayland.
// sway refuses to run as root, so it runs as the unprivileged user `nobody`; its Xwayland
// belongs to that user and lets this process's user in (xhost). Headless, its seat has no
// pointer: a virtual one (the virtualpointer tool) gives it one. This process's $DISPLAY is
// pointed at that Xwayland, so the game, xdotool and the test's own connections use it.
#include <string>

namespace testsupport {

class SwayDesktop {
public:
    static constexpr const char* kName = "sway";
    // sway, swaymsg, Xwayland, setpriv and xhost are installed (else there is nothing to start).
    static bool installed();
    // Starts sway with one output of that size and its Xwayland, once per process; both are
    // stopped when the process exits, after every connection of this process has closed.
    // False when either does not come up (why in *problem).
    static bool start(int width, int height, std::string* problem);

    // A sway command through its IPC socket (`swaymsg`), e.g. "workspace 2".
    static bool command(const std::string& command);
    // Moves sway's pointer by that much, as a mouse does: sway confines it, Xwayland follows.
    static bool movePointerBy(int dx, int dy);
};

} // namespace testsupport
