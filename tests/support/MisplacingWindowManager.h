#pragma once
// A window manager of the test's own on $DISPLAY that behaves as Weston's shell did with the
// game: it takes the full-screen state and says so (_NET_WM_STATE keeps it), but maps a new
// window below a 32-pixel panel; the state removed and added again (EWMH client messages)
// puts the window on the whole screen. Runs in a thread, on a connection of its own, for as
// long as this lives.
#include <atomic>
#include <thread>

struct _XDisplay; // Xlib's Display

namespace testsupport {

class MisplacingWindowManager {
public:
    static constexpr int kPanel = 32; // where it puts a new window's top

    MisplacingWindowManager(int screenWidth, int screenHeight);
    ~MisplacingWindowManager();
    MisplacingWindowManager(const MisplacingWindowManager&) = delete;
    MisplacingWindowManager& operator=(const MisplacingWindowManager&) = delete;

    bool running() const { return running_; }
    // How often a window asked for full screen again after its map.
    int asks() const { return asks_; }

private:
    void manage();

    _XDisplay* display_ = nullptr;
    unsigned long check_ = 0;
    int width_, height_;
    bool running_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> asks_{0};
    std::thread thread_;
};

} // namespace testsupport
