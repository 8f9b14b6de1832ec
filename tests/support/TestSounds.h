#pragma once
// Sound files written by tests, and the game's sound engine recorded through SDL's "disk"
// audio driver, which writes the mixed output to a raw file instead of a sound card.
#include "sound/SdlSoundEngine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

constexpr int kSoundRate = 44100;

// A mono 16-bit PCM .wav of seconds of sampleAt(i) (1 = full scale).
void writeWav(const std::string& path, double seconds, const std::function<double(uint32_t)>& sampleAt);

struct MixRecording {
    std::vector<int16_t> left, right; // the device's output from its opening on
    uint64_t framesReduced = 0;       // by the mix limiter; 0 without one
    std::string error;                // why nothing was recorded
};

// Opens the engine on the disk driver (with or without its mix limiter), lets play() start
// sounds, records until `seconds` of output are written, then closes the engine.
MixRecording recordMix(double seconds, bool limitMix, const std::function<void(sound::SdlSoundEngine&)>& play);

} // namespace testsupport
