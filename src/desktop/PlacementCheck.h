#pragma once
#include <chrono>

class GameWindow;

// For a while after the map, checks at each frame that the window covers its monitor. Some
// window managers take the full-screen state but leave the window where they first put it
// (Weston's shell, below its panel); asked again for the state, they place it right. Asks a
// few times at most, some time apart, and only where a manager has taken the state.
class PlacementCheck {
public:
    // How long after the start it watches, and how often it asks at most.
    static constexpr std::chrono::milliseconds kWatch{3000};
    static constexpr std::chrono::milliseconds kBetweenAsks{250};
    static constexpr int kMostAsks = 3;

    explicit PlacementCheck(GameWindow* window); // borrowed; watches from now
    void check();

private:
    using Clock = std::chrono::steady_clock;
    GameWindow* window_;
    Clock::time_point start_;
    Clock::time_point lastAsk_;
    int asks_ = 0;
};
