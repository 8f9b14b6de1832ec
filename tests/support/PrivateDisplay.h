#pragma once
// An X server of the test's own (Xvfb at a chosen size), made this process's $DISPLAY, so
// everything the tests start (the game, xdotool, import) uses it; and optionally a window
// manager on it. For desktop tests that need a screen other than the shared 1024x768 one.
#include <sys/types.h>

#include <string>

namespace testsupport {

// The wide screen the full-screen tests play on, and where the 1024x768 picture lies on it:
// at the largest 4:3 size that fits, 1440x1080, between two bars of this width.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kBar = 240;
constexpr int kPictureLeft = kBar;
constexpr int kPictureRight = kScreenWidth - kBar; // one past its last column

// An Xvfb of its own, apart from $DISPLAY (this process never connects to it, so it can be
// stopped under a client); the server's process id, or -1. *name gets its DISPLAY value.
pid_t startXvfb(int width, int height, bool withGlx, std::string* name, bool withSharedMemory = true);

class PrivateDisplay {
public:
    // Starts the server once per process and points $DISPLAY at it. It is stopped when the
    // process exits, after every connection of this process has closed. False when it
    // cannot start (the reason is on stderr).
    // withGlx false: the server offers no OpenGL, so the game falls back to its software renderer.
    // withSharedMemory false: no MIT-SHM, as on a remote display.
    static bool start(int width, int height, bool withGlx = true, bool withSharedMemory = true);

    // The screen's size as the server reports it now (xdpyinfo); false when it cannot tell.
    static bool screenSize(int* width, int* height);
};

// openbox on $DISPLAY, in its default configuration, for as long as this lives.
class WindowManager {
public:
    // focusNewWindows false: new windows are not given the focus (as some desktops do).
    explicit WindowManager(bool focusNewWindows = true);
    ~WindowManager(); // stops it; the windows it managed stay
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // It runs and has announced itself on the root window (_NET_SUPPORTING_WM_CHECK).
    bool running() const { return running_; }

private:
    pid_t pid_ = -1;
    bool running_ = false;
    std::string configCopy_; // folder of the changed configuration, if any
};

} // namespace testsupport
