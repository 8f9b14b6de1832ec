/*
 * Hands out the stored wait and doubles it for next time: 0.25 and 2 give 0.25, 0.5, 1, 2, 2.
 */
#include "sound/Backoff.h"

#include <algorithm>

namespace sound {

Backoff::Backoff(double firstSeconds, double longestSeconds)
    : first_(firstSeconds), longest_(std::max(firstSeconds, longestSeconds)), next_(firstSeconds) {}

double Backoff::next() {
    const double wait = next_;
    next_ = std::min(longest_, next_ * 2);
    return wait;
}

} // namespace sound
