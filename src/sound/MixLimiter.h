#pragma once
// A look-ahead peak limiter on the mixer's final output, so that sounds piling up never clip.
// SDL_mixer sums the channels into the device's 16-bit samples and clips the sum there, before
// any hook sees it; so the limiter has the mixer sum at half level (its master volume) and
// restores the level itself, and a pile-up of up to twice full scale reaches it whole. It looks
// a few milliseconds ahead and turns the gain down smoothly before a peak that would pass its
// ceiling, then lets it back up slowly. A single sound stays well under the ceiling and passes
// at its level. (SDL_mixer's own music stream would not be halved: the engine plays every
// file as a chunk.)
#include <atomic>
#include <cstdint>
#include <vector>

namespace sound {

class MixLimiter {
public:
    // The peak the output stays under, between the samples too: a little under -1 dBTP, as
    // the limiter's reading of those peaks and a meter's differ by a few tenths of a dB.
    static constexpr double kCeilingDb = -1.5;

    // Puts a limiter on the open mixer's output. Null, with the mixer left as it was, when the
    // output is not 16-bit, the one format it is written for.
    static MixLimiter* install();
    // Takes it off the mixer and restores the mixer's level; the device must still be open.
    ~MixLimiter();
    MixLimiter(const MixLimiter&) = delete;
    MixLimiter& operator=(const MixLimiter&) = delete;

    // Output frames so far, and those of them played with the gain turned down by 0.1 dB or
    // more. Safe to read while the mixer runs.
    uint64_t framesPlayed() const { return played_.load(std::memory_order_relaxed); }
    uint64_t framesReduced() const { return reduced_.load(std::memory_order_relaxed); }

private:
    MixLimiter(int outputChannels, int rate);
    // Limits one buffer of interleaved samples in place (on the mixer's thread).
    void process(int16_t* samples, int frames);
    // The gain that keeps this input frame under the ceiling (at most 1).
    float neededGain(const float* frame);
    // The lowest gain needed by the frames still in the delay line.
    float lowestPendingGain(float needed);

    static void mixed(void* limiter, uint8_t* stream, int bytes);

    const int channels_;
    const int lookAhead_;   // frames over which the gain falls to meet a peak
    const int delay_;       // frames a sample waits before it is played
    const float release_;   // share of the way back to unity gain per frame
    std::vector<float> input_;    // the frame being limited, at full level
    std::vector<float> delayed_;  // the last delay_ input frames, interleaved, as a ring
    std::vector<float> history_;  // each channel's last input samples, for the peaks between them
    std::vector<float> needed_;   // the gain each of the last delay_ + 1 frames needs, as a ring
    std::vector<float> ramp_;     // the last lookAhead_ held gains, averaged into a smooth ramp
    int delayAt_ = 0, neededAt_ = 0, rampAt_ = 0;
    float lowest_ = 1.0f;  // lowest of needed_
    int lowestAge_ = 0;    // frames since lowest_ came in
    float held_ = 1.0f;    // the gain after the slow release
    double rampSum_;
    std::atomic<uint64_t> played_{0};
    std::atomic<uint64_t> reduced_{0};
};

} // namespace sound
