#include "PlacementCheck.h"

#include "GameWindow.h"

PlacementCheck::PlacementCheck(GameWindow* window) : window_(window), start_(Clock::now()), lastAsk_(start_) {}

void PlacementCheck::check() {
    const Clock::time_point now = Clock::now();
    if (asks_ >= kMostAsks || now - start_ > kWatch || (asks_ > 0 && now - lastAsk_ < kBetweenAsks))
        return;
    // Whatever the state says now: a manager that dropped it has also placed the window.
    if (window_->screenArea() == window_->monitor() || !window_->managed())
        return;
    window_->askFullScreenAgain();
    lastAsk_ = now;
    ++asks_;
}
