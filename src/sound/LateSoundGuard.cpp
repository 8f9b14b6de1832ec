/*
 * Latches the drop once two calls lie over the window apart; the order test keeps the unsigned
 * subtraction from wrapping.
 */
#include "sound/LateSoundGuard.h"

namespace sound {

bool LateSoundGuard::dropAt(uint64_t nowMs) {
    if (!dropped_ && nowMs > last_ && nowMs - last_ > window_)
        dropped_ = true;
    if (nowMs > last_)
        last_ = nowMs;
    return dropped_;
}

} // namespace sound
