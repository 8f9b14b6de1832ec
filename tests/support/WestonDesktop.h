#pragma once
// Weston with Xwayland, nested in an Xvfb of its own through its x11 backend: a Wayland
// desktop on which the game runs as an X client of Xwayland. This process's $DISPLAY is
// pointed at the Xwayland display (so the game, xdotool and the test's own connections use
// it); the host Xvfb shows Weston's output, and a pointer moved there is moved by Weston,
// as the compositor moves the real pointer: what pointer barriers cannot hold.
#include "GameProcess.h"

#include <string>

namespace testsupport {

class WestonDesktop {
public:
    static constexpr const char* kName = "weston";
    // Weston and Xwayland are installed (else there is nothing to start).
    static bool installed();
    // Starts the host Xvfb at that size, Weston on it (desktop shell, no idle lock) and its
    // Xwayland, once per process; all are stopped when the process exits, after every
    // connection of this process has closed. False when any does not come up (why in *problem).
    static bool start(int width, int height, std::string* problem);

    // The pointer moved on the host display, over Weston's output: Weston moves its pointer
    // and tells Xwayland. Absolute, in output pixels.
    static bool moveHostPointer(int x, int y);
    // Weston's output as the host shows it, Weston's pointer included, read straight from the
    // host server (grabScreen): written to pngPath only on request.
    static Screenshot grabHost(const std::string& pngPath);
};

} // namespace testsupport
