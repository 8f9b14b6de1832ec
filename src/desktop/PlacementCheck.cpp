#include "PlacementCheck.h"

#include "GameWindow.h"

PlacementCheck::PlacementCheck(GameWindow* window) : window_(window), start_(Clock::now()), lastAsk_(start_) {}

bool PlacementCheck::check() {
    const Clock::time_point now = Clock::now();
    if (now - start_ > kWatch)
        return true;
    // Whatever the state says now: a manager that dropped it has also placed the window.
    if (window_->screenArea() == window_->monitor() || !window_->managed())
        return true;
    if (asks_ < kMostAsks && (asks_ == 0 || now - lastAsk_ >= kBetweenAsks)) {
        window_->askFullScreenAgain();
        lastAsk_ = now;
        ++asks_;
    }
    return false;
}
