#include "PlacementCheck.h"

#include "GameWindow.h"

PlacementCheck::PlacementCheck(GameWindow* window) : window_(window), start_(Clock::now()), lastAsk_(start_) {}

void PlacementCheck::check() {
    const Clock::time_point now = Clock::now();
    if (asks_ >= kMostAsks || now - start_ > kWatch || (asks_ > 0 && now - lastAsk_ < kBetweenAsks))
        return;
    if (window_->screenArea() == window_->monitor() || !window_->fullScreenHonoured())
        return;
    window_->askFullScreenAgain();
    lastAsk_ = now;
    ++asks_;
}
