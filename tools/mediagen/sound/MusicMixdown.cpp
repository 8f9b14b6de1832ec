/*
 * Builds the finished stereo loop by changing its buffers in place. Rendered sounds are summed
 * into both channels at a step and pan, wrapping at the loop's end; the reverb then works on one
 * channel at a time, each call with a fresh room of delay lines; mastering sets a common level.
 * Mastering has to come last, because anything mixed in later would move the peak it set.
 */
#include "MusicMixdown.h"

#include "loudness/LoudnessReading.h"

#include <algorithm>
#include <cmath>

using namespace synth;

namespace music {

namespace {

// A small Schroeder-style room: parallel damped combs into series all-passes.
class Room {
public:
    explicit Room(std::size_t spread) {
        static const std::size_t kCombs[] = {1116, 1188, 1277, 1356};
        static const std::size_t kAllPasses[] = {556, 441};
        for (std::size_t length : kCombs)
            combs_.push_back({Buffer(length + spread, 0.0f), 0, 0.0f});
        for (std::size_t length : kAllPasses)
            allPasses_.push_back({Buffer(length + spread, 0.0f), 0, 0.0f});
    }

    float process(float input) {
        constexpr float kFeedback = 0.8f;
        constexpr float kDamping = 0.35f;
        constexpr float kAllPassGain = 0.5f;
        float sum = 0.0f;
        for (Line& comb : combs_) {
            const float delayed = comb.samples[comb.position];
            // The weights add up to 1 (0.65 + 0.35), so damping only dulls the echo and the 0.8
            // feedback makes each round trip weaker than the last.
            comb.filtered = delayed * (1.0f - kDamping) + comb.filtered * kDamping;
            comb.samples[comb.position] = input + comb.filtered * kFeedback;
            comb.position = (comb.position + 1) % comb.samples.size();
            sum += delayed;
        }
        float output = sum * 0.25f;
        for (Line& allPass : allPasses_) {
            const float delayed = allPass.samples[allPass.position];
            allPass.samples[allPass.position] = output + delayed * kAllPassGain;
            allPass.position = (allPass.position + 1) % allPass.samples.size();
            output = delayed - output;
        }
        return output;
    }

private:
    struct Line {
        Buffer samples;
        std::size_t position;
        float filtered;
    };
    std::vector<Line> combs_;
    std::vector<Line> allPasses_;
};

} // namespace

void LoopTrack::add(const Buffer& sound, int step, float level, double pan) {
    // Pan -1 to 1 becomes an angle of 0 to pi/2. The root of two gives a centred sound a gain of
    // level on both sides; hard left gets 1.41 times level and the right nothing.
    const double angle = (pan + 1.0) * kPi / 4.0;
    const float gainLeft = level * static_cast<float>(std::cos(angle)) * 1.41421356f;
    const float gainRight = level * static_cast<float>(std::sin(angle)) * 1.41421356f;
    std::size_t at = (static_cast<std::size_t>(step) * kSamplesPerStep) % kLoopSamples;
    for (float sample : sound) {
        left[at] += gainLeft * sample;
        right[at] += gainRight * sample;
        if (++at == kLoopSamples)
            at = 0;
    }
}

void addLoopedReverb(Buffer& channel, std::size_t spread, float wet) {
    Room room(spread);
    Buffer reverb(channel.size());
    // The channel stays dry until both passes are done, so the second hears the same input with
    // the tails already ringing.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < channel.size(); ++i)
            reverb[i] = room.process(channel[i]);
    for (std::size_t i = 0; i < channel.size(); ++i)
        channel[i] += wet * reverb[i];
}

void masterToPeak(LoopTrack& track, double peakDb) {
    // One peak for both sides: scaling each by its own would shift the stereo balance.
    const float peak = std::max(peakOf(track.left), peakOf(track.right));
    for (Buffer* channel : {&track.left, &track.right}) {
        for (float& sample : *channel)
            sample = softClip(sample / peak, 1.4f);
        // The saturation bends the waveform unevenly: take out the DC it leaves.
        removeDcFromLoop(*channel);
    }
    // Measured afresh, since saturation and DC removal both move the peak. For a peakDb of -1 and
    // a measured 0.8, the gain is 0.891 / 0.8, about 1.11.
    const double finalPeak = loudness::LoudnessReading({track.left, track.right}, kSampleRate).truePeak();
    const float gain = static_cast<float>(std::pow(10.0, peakDb / 20.0) / finalPeak);
    for (Buffer* channel : {&track.left, &track.right})
        for (float& sample : *channel)
            sample *= gain;
}

} // namespace music
