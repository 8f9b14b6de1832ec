#pragma once
#include <chrono>

class GameWindow;

// For a while after the map, checks at each frame that the window covers its monitor, and
// where a window manager runs and it does not, asks that manager for full screen again.
// Managers slip in two ways: some take the full-screen state but leave the window where
// they first put it (Weston's shell, below its panel); some, when they have not yet read
// the window's properties at the map, tile it and drop the state (sway). Asked again, both
// place it right. Asks a few times at most, some time apart, and only in the first seconds:
// a player who leaves full screen later is left alone. Meanwhile the window is best left
// black: a picture drawn for the wrong size would stay on the right one until the next frame.
class PlacementCheck {
public:
    // How long after the start it watches, and how often it asks at most.
    static constexpr std::chrono::milliseconds kWatch{3000};
    static constexpr std::chrono::milliseconds kBetweenAsks{250};
    static constexpr int kMostAsks = 3;

    explicit PlacementCheck(GameWindow* window); // borrowed; watches from now
    // Asks again where needed. True when the window may be drawn: it covers its monitor, no
    // manager places it, or the watch is over; false while a manager is still to place it.
    bool check();

private:
    using Clock = std::chrono::steady_clock;
    GameWindow* window_;
    Clock::time_point start_;
    Clock::time_point lastAsk_;
    int asks_ = 0;
};
