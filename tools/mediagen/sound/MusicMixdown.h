#pragma once
// Mixing the loop: a stereo track whose end wraps to its start, the room's reverb run in
// its steady state, and the final level.
#include "MusicScore.h"
#include "Synth.h"

namespace music {

// A stereo loop: whatever is added past the end continues at the start.
struct LoopTrack {
    synth::Buffer left = synth::Buffer(kLoopSamples, 0.0f);
    synth::Buffer right = synth::Buffer(kLoopSamples, 0.0f);

    // At the start of a step; pan from -1 (left) to 1 (right), constant power.
    void add(const synth::Buffer& sound, int step, float level, double pan);
};

// Adds the room to a looping signal: a first pass fills the reverb, the second pass
// (the one kept) then carries the end's reverb over into the start. spread lengthens
// every delay line by that many samples, so two channels sound apart.
void addLoopedReverb(synth::Buffer& channel, std::size_t spread, float wet);

// Gentle saturation tames drum peaks so the mix can sit louder, the DC goes, then one gain
// for both sides brings the true peak to peakDb.
void masterToPeak(LoopTrack& track, double peakDb);

} // namespace music
