#pragma once
// One effect's rule against a pile-up: when the audio device stalls (a stopped sound server),
// the mixer stops asking for samples while the game goes on firing sounds; when it resumes,
// everything fired meanwhile would start at once, far louder than any moment of play. A sound
// whose mixing was held up for longer than a short window, before its start or in its middle,
// is dropped from then on. Times are milliseconds on one steady clock.
#include <cstdint>

namespace sound {

class LateSoundGuard {
public:
    // The longest hold-up a sound survives: a few device buffers and a late thread wake-up.
    static constexpr uint32_t kWindowMs = 250;

    // requestedMs: when the game asked for the sound.
    explicit LateSoundGuard(uint64_t requestedMs, uint32_t windowMs = kWindowMs)
        : last_(requestedMs), window_(windowMs) {}

    // Called each time the mixer takes the sound's next samples, at nowMs: true when the sound
    // is to be silent from here on (and it stays so).
    bool dropAt(uint64_t nowMs);
    bool dropped() const { return dropped_; }

private:
    uint64_t last_;    // the request, then the last time the mixer took samples
    uint32_t window_;
    bool dropped_ = false;
};

} // namespace sound
