/*
 * Computes sound one sample at a time, then finishes it as whole buffers. Oscillators and filters
 * carry state from call to call, so an instance belongs to one signal and is called once per
 * sample, in order. Envelopes, glides and the clipper depend on their arguments alone. The buffer
 * functions at the end mix, measure, filter, scale and fade.
 */
#include "Synth.h"

#include "loudness/LoudnessReading.h"

#include <algorithm>
#include <cmath>

namespace synth {

std::size_t samplesFor(double seconds) {
    // Negative spans become 0 before the cast, which could not hold them as an unsigned count;
    // 0.01 s gives 441.
    return static_cast<std::size_t>(std::lround(std::max(0.0, seconds) * kSampleRate));
}

// --- Oscillator ---------------------------------------------------------------

namespace {
// Removes the aliasing step of a discontinuity at phase 0 (t in [0,1), dt = step).
double polyBlep(double t, double dt) {
    if (dt <= 0.0)
        return 0.0;
    // Just after the wrap the correction climbs from -1 at t = 0 to 0 at t = dt; just before the
    // next wrap it climbs from 0 towards +1.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}
} // namespace

double Oscillator::advance(double hz) {
    const double before = phase_;
    // At most half a cycle per sample, the Nyquist limit; a negative frequency holds the phase
    // still. Saw and square read step_ right afterwards as the width of the edge to smooth.
    step_ = std::clamp(hz / kSampleRate, 0.0, 0.5);
    phase_ += step_;
    phase_ -= std::floor(phase_);
    return before;
}

float Oscillator::sine(double hz) { return static_cast<float>(std::sin(kTwoPi * advance(hz))); }

float Oscillator::saw(double hz) {
    const double t = advance(hz);
    return static_cast<float>(2.0 * t - 1.0 - polyBlep(t, step_));
}

float Oscillator::square(double hz, double duty) {
    const double t = advance(hz);
    double value = t < duty ? 1.0 : -1.0;
    value += polyBlep(t, step_);
    // Moves the falling edge at duty to phase 0, where polyBlep expects it: with duty 0.25, t =
    // 0.25 gives 0. The correction is subtracted because this edge goes down.
    double shifted = t + 1.0 - duty;
    shifted -= std::floor(shifted);
    value -= polyBlep(shifted, step_);
    return static_cast<float>(value);
}

float Oscillator::triangle(double hz) {
    const double t = advance(hz);
    return static_cast<float>(t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t);
}

// --- Envelopes ----------------------------------------------------------------

float attackDecay(double t, double attack, double decayTau) {
    if (t < 0.0)
        return 0.0f;
    // With attack 0 this branch is never taken, so nothing divides by zero and the level starts at
    // 1.
    if (t < attack)
        return static_cast<float>(t / attack);
    return static_cast<float>(std::exp(-(t - attack) / decayTau));
}

float attackHoldRelease(double t, double attack, double length, double release) {
    if (t < 0.0 || t >= length)
        return 0.0f;
    if (t < attack)
        return static_cast<float>(t / attack);
    // A release of 0 never divides, because t >= length has already returned.
    const double releaseStart = length - release;
    if (t > releaseStart)
        return static_cast<float>((length - t) / release);
    return 1.0f;
}

// Equal steps in x multiply by equal ratios: 220 to 880 passes 440 at x = 0.5. Both ends must be
// nonzero and of the same sign.
double expGlide(double a, double b, double x) { return a * std::pow(b / a, clamp01(x)); }

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// --- Filters ------------------------------------------------------------------

float OnePoleLowpass::process(float input, double cutoffHz) {
    const double hz = std::clamp(cutoffHz, 1.0, kSampleRate * 0.45);
    const double coefficient = 1.0 - std::exp(-kTwoPi * hz / kSampleRate);
    state_ += static_cast<float>(coefficient * (input - state_));
    return state_;
}

float OnePoleHighpass::process(float input, double cutoffHz) {
    return input - lowpass_.process(input, cutoffHz);
}

void Biquad::setCoefficients(double b0, double b1, double b2, double a0, double a1, double a2) {
    // Dividing by a0 here lets process leave it out. The sample history is untouched, so the
    // response can change mid-signal.
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = a1 / a0;
    a2_ = a2 / a0;
}

namespace {
struct Angle {
    double cosine;
    double alpha;
};
Angle angleFor(double hz, double q) {
    // The limits keep w strictly between 0 and pi and alpha above zero, so a0 cannot vanish in any
    // of the responses.
    const double w = kTwoPi * std::clamp(hz, 10.0, kSampleRate * 0.45) / kSampleRate;
    return {std::cos(w), std::sin(w) / (2.0 * std::max(q, 0.05))};
}
} // namespace

void Biquad::setLowpass(double hz, double q) {
    const Angle a = angleFor(hz, q);
    setCoefficients((1 - a.cosine) / 2, 1 - a.cosine, (1 - a.cosine) / 2, 1 + a.alpha, -2 * a.cosine,
                    1 - a.alpha);
}

void Biquad::setHighpass(double hz, double q) {
    const Angle a = angleFor(hz, q);
    setCoefficients((1 + a.cosine) / 2, -(1 + a.cosine), (1 + a.cosine) / 2, 1 + a.alpha, -2 * a.cosine,
                    1 - a.alpha);
}

void Biquad::setBandpass(double hz, double q) {
    const Angle a = angleFor(hz, q);
    setCoefficients(a.alpha, 0, -a.alpha, 1 + a.alpha, -2 * a.cosine, 1 - a.alpha);
}

void Biquad::setPeak(double hz, double q, double gainDb) {
    const Angle a = angleFor(hz, q);
    // Divided by 40, not 20, because the amplitude acts in both numerator and denominator: 20 dB
    // gives about 3.162 here and its square, 10, at the centre.
    const double amplitude = std::pow(10.0, gainDb / 40.0);
    setCoefficients(1 + a.alpha * amplitude, -2 * a.cosine, 1 - a.alpha * amplitude, 1 + a.alpha / amplitude,
                    -2 * a.cosine, 1 - a.alpha / amplitude);
}

float Biquad::process(float input) {
    const double y = b0_ * input + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = input;
    y2_ = y1_;
    y1_ = y;
    return static_cast<float>(y);
}

// --- Shaping and buffers --------------------------------------------------------

float softClip(float x, float drive) {
    // Dividing by tanh(drive) maps 1 to 1; with drive 2, 0.5 becomes about 0.79. Drive must not be
    // 0, which gives 0 / 0.
    return static_cast<float>(std::tanh(drive * x) / std::tanh(drive));
}

void mixInto(Buffer& dst, const Buffer& src, std::size_t offset, float gain) {
    if (dst.size() < offset + src.size())
        dst.resize(offset + src.size(), 0.0f);
    for (std::size_t i = 0; i < src.size(); ++i)
        dst[offset + i] += gain * src[i];
}

float peakOf(const Buffer& buffer) {
    float peak = 0.0f;
    for (float sample : buffer)
        peak = std::max(peak, std::fabs(sample));
    return peak;
}

void normaliseTruePeak(Buffer& buffer, double peakDb) {
    const double peak = loudness::LoudnessReading({buffer}, kSampleRate).truePeak();
    if (peak <= 0.0)
        return;
    // A target of -20 dB is 0.1 in linear terms, so a measured peak of 0.5 gives gain 0.2.
    const float gain = static_cast<float>(std::pow(10.0, peakDb / 20.0) / peak);
    for (float& sample : buffer)
        sample *= gain;
}

namespace {
// The filter run forwards and then backwards over the buffer: zero phase, so the waveform
// keeps its shape (a phase shift of the low notes would raise the peaks). Each direction's
// last of `laps` runs is kept; the runs before only settle it.
void highPassBothWays(Buffer& buffer, int laps) {
    Biquad forward, backward;
    forward.setHighpass(kDcCutHz, 0.7071067811865476); // Butterworth: flat above the cut
    backward.setHighpass(kDcCutHz, 0.7071067811865476);
    // The output is dropped and the buffer stays unchanged; only the filter's history advances.
    for (int lap = 1; lap < laps; ++lap)
        for (float sample : buffer)
            forward.process(sample);
    for (float& sample : buffer)
        sample = forward.process(sample);
    // Reads what the forward run wrote, so it must come after it.
    for (int lap = 1; lap < laps; ++lap)
        for (auto it = buffer.rbegin(); it != buffer.rend(); ++it)
            backward.process(*it);
    for (auto it = buffer.rbegin(); it != buffer.rend(); ++it)
        *it = backward.process(*it);
}
} // namespace

void removeDc(Buffer& buffer) { highPassBothWays(buffer, 1); }

void removeDcFromLoop(Buffer& loop) { highPassBothWays(loop, 2); }

void fadeEdges(Buffer& buffer, double fadeInSeconds, double fadeOutSeconds) {
    const std::size_t count = buffer.size();
    // Capped to the buffer so the indexes stay in range; on a short buffer the two fades overlap
    // and multiply.
    const std::size_t fadeIn = std::min(samplesFor(fadeInSeconds), count);
    const std::size_t fadeOut = std::min(samplesFor(fadeOutSeconds), count);
    // A fade of four samples gets 0, 0.146, 0.5 and 0.854. A zero-length fade skips the loop and
    // with it the division.
    for (std::size_t i = 0; i < fadeIn; ++i)
        buffer[i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / fadeIn));
    for (std::size_t i = 0; i < fadeOut; ++i)
        buffer[count - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / fadeOut));
}

} // namespace synth
