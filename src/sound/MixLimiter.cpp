#include "sound/MixLimiter.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace sound {
namespace {

// The mixer sums at half level: twice full scale fits before its clipping.
const int kMixLevel = MIX_MAX_VOLUME / 2;
const float kMakeUp = static_cast<float>(MIX_MAX_VOLUME) / kMixLevel;
const float kFullScale = 32768.0f;
const double kLookAheadMs = 3.0;
// Slow enough that the gain's return is not heard as a swell.
const double kReleaseMs = 150.0;
// The peaks between samples are read with the 48-tap interpolator to four times the rate
// published for true-peak meters (ITU-R BS.1770, annex 2), a phase per point between samples.
const int kTaps = 12;
const float kPhases[4][kTaps] = {
    {0.0017089843750f, 0.0109863281250f, -0.0196533203125f, 0.0332031250000f, -0.0594482421875f, 0.1373291015625f,
     0.9721679687500f, -0.1022949218750f, 0.0476074218750f, -0.0266113281250f, 0.0148925781250f, -0.0083007812500f},
    {-0.0291748046875f, 0.0292968750000f, -0.0517578125000f, 0.0891113281250f, -0.1665039062500f, 0.4650878906250f,
     0.7797851562500f, -0.2003173828125f, 0.1015625000000f, -0.0582275390625f, 0.0330810546875f, -0.0189208984375f},
    {-0.0189208984375f, 0.0330810546875f, -0.0582275390625f, 0.1015625000000f, -0.2003173828125f, 0.7797851562500f,
     0.4650878906250f, -0.1665039062500f, 0.0891113281250f, -0.0517578125000f, 0.0292968750000f, -0.0291748046875f},
    {-0.0083007812500f, 0.0148925781250f, -0.0266113281250f, 0.0476074218750f, -0.1022949218750f, 0.9721679687500f,
     0.1373291015625f, -0.0594482421875f, 0.0332031250000f, -0.0196533203125f, 0.0109863281250f, 0.0017089843750f},
};
// The interpolated points lie five to six frames back: samples wait that much longer.
const int kEstimateLag = 6;
// Gains this close to unity are unity: the release would otherwise creep on for ever.
const float kNearUnity = 0.9999f;
// Frames are counted as turned down from 0.1 dB of reduction on.
const float kReducedBelow = 0.98855f;

} // namespace

MixLimiter* MixLimiter::install() {
    int rate = 0, outputChannels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&rate, &format, &outputChannels) || format != AUDIO_S16SYS || outputChannels < 1 || rate < 1000)
        return nullptr;
    auto* limiter = new MixLimiter(outputChannels, rate);
    Mix_MasterVolume(kMixLevel);
    Mix_SetPostMix(mixed, limiter);
    return limiter;
}

MixLimiter::MixLimiter(int outputChannels, int rate)
    : channels_(outputChannels),
      lookAhead_(std::max(1, static_cast<int>(std::lround(rate * kLookAheadMs / 1000.0)))),
      delay_(lookAhead_ + kEstimateLag),
      release_(static_cast<float>(1.0 - std::exp(-1000.0 / (kReleaseMs * rate)))),
      input_(static_cast<size_t>(outputChannels), 0.0f),
      delayed_(static_cast<size_t>(delay_ * outputChannels), 0.0f),
      history_(static_cast<size_t>(kTaps * outputChannels), 0.0f),
      needed_(static_cast<size_t>(delay_ + 1), 1.0f),
      ramp_(static_cast<size_t>(lookAhead_), 1.0f),
      rampSum_(lookAhead_) {}

MixLimiter::~MixLimiter() {
    Mix_SetPostMix(nullptr, nullptr);
    Mix_MasterVolume(MIX_MAX_VOLUME);
}

void MixLimiter::mixed(void* limiter, uint8_t* stream, int bytes) {
    auto* self = static_cast<MixLimiter*>(limiter);
    self->process(reinterpret_cast<int16_t*>(stream), bytes / static_cast<int>(sizeof(int16_t)) / self->channels_);
}

float MixLimiter::neededGain(const float* frame) {
    static const float ceiling = static_cast<float>(std::pow(10.0, kCeilingDb / 20.0));
    float peak = 0.0f;
    for (int c = 0; c < channels_; ++c) {
        // This channel's last kTaps samples, the newest first.
        float* past = &history_[static_cast<size_t>(kTaps * c)];
        std::copy_backward(past, past + kTaps - 1, past + kTaps);
        past[0] = frame[c];
        peak = std::max(peak, std::fabs(frame[c]));
        for (const auto& phase : kPhases) {
            float between = 0.0f;
            for (int j = 0; j < kTaps; ++j)
                between += phase[j] * past[j];
            peak = std::max(peak, std::fabs(between));
        }
    }
    return peak > ceiling ? ceiling / peak : 1.0f;
}

float MixLimiter::lowestPendingGain(float needed) {
    const int window = delay_ + 1;
    needed_[static_cast<size_t>(neededAt_)] = needed;
    neededAt_ = (neededAt_ + 1) % window;
    if (needed <= lowest_) {
        lowest_ = needed;
        lowestAge_ = 0;
    } else if (++lowestAge_ >= window) {
        // The lowest has left the window: look for the next, the youngest of equals.
        lowest_ = 1.0f;
        for (int age = window - 1; age >= 0; --age) {
            const float gain = needed_[static_cast<size_t>((neededAt_ - 1 - age + window) % window)];
            if (gain <= lowest_) {
                lowest_ = gain;
                lowestAge_ = age;
            }
        }
    }
    return lowest_;
}

void MixLimiter::process(int16_t* samples, int frames) {
    uint64_t reduced = 0;
    float* input = input_.data();
    for (int f = 0; f < frames; ++f) {
        int16_t* out = samples + static_cast<ptrdiff_t>(f) * channels_;
        for (int c = 0; c < channels_; ++c)
            input[c] = out[c] * kMakeUp / kFullScale;

        // Hold the lowest gain any frame in the delay line needs, recover slowly after it...
        const float lowest = lowestPendingGain(neededGain(input));
        held_ = std::min(lowest, held_ > kNearUnity ? 1.0f : held_ + (1.0f - held_) * release_);
        // ...and ramp into it over the look-ahead, so the gain is down before the peak plays.
        rampSum_ += held_ - ramp_[static_cast<size_t>(rampAt_)];
        ramp_[static_cast<size_t>(rampAt_)] = held_;
        if (++rampAt_ == lookAhead_) {
            rampAt_ = 0;
            rampSum_ = 0.0; // summed afresh now and then, so rounding never builds up
            for (float gain : ramp_)
                rampSum_ += gain;
        }
        const float gain = std::min(1.0f, static_cast<float>(rampSum_ / lookAhead_));
        if (gain < kReducedBelow)
            ++reduced;

        float* slot = &delayed_[static_cast<size_t>(delayAt_ * channels_)];
        for (int c = 0; c < channels_; ++c) {
            const long level = std::lround(slot[c] * gain * kFullScale);
            out[c] = static_cast<int16_t>(std::clamp(level, -32768L, 32767L));
            slot[c] = input[c];
        }
        delayAt_ = (delayAt_ + 1) % delay_;
    }
    played_.fetch_add(static_cast<uint64_t>(frames), std::memory_order_relaxed);
    reduced_.fetch_add(reduced, std::memory_order_relaxed);
}

} // namespace sound
