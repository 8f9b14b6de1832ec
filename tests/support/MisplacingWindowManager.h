#pragma once
// A window manager of the test's own on $DISPLAY that slips at a new window's map, in one of
// two ways seen with the game:
// - BelowPanel, as Weston's shell did: it takes the full-screen state and says so
//   (_NET_WM_STATE keeps it), but maps the window below a 32-pixel panel;
// - StateDropped, as sway does when it has not read the window's properties yet: it clears
//   _NET_WM_STATE and tiles the window under a title bar and a status bar.
// Either way a later add-FULLSCREEN (an EWMH client message) puts the window on the whole
// screen with the state set. Runs in a thread, on a connection of its own, for as long as
// this lives.
#include <atomic>
#include <thread>

struct _XDisplay; // Xlib's Display

namespace testsupport {

class MisplacingWindowManager {
public:
    enum class Slip { BelowPanel, StateDropped };
    static constexpr int kPanel = 32; // where BelowPanel puts a new window's top
    // Where StateDropped tiles a new window: inside a 2-pixel border, under a title bar and
    // above a status bar (sway's numbers on a 1920x1080 output).
    static constexpr int kTileLeft = 2, kTileTop = 48, kTileRightGap = 2, kTileBottomGap = 2;

    MisplacingWindowManager(int screenWidth, int screenHeight, Slip slip = Slip::BelowPanel);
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
    Slip slip_;
    bool running_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> asks_{0};
    std::thread thread_;
};

} // namespace testsupport
