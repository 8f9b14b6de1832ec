#pragma once
// A small synthesis toolkit for the generated sounds: oscillators, envelopes, filters,
// distortion and buffer helpers. Everything is deterministic: noise comes from a seeded
// generator of our own, never from rand().
#include <cstddef>
#include "RoomGeometry.h"
#include "SeededRandom.h"

#include <cstdint>
#include <vector>

namespace synth {

constexpr int kSampleRate = 44100;
constexpr double kPi = room::kPi;
constexpr double kTwoPi = 2.0 * kPi;

using Buffer = std::vector<float>;

// Whole samples in a span of seconds (rounded).
std::size_t samplesFor(double seconds);
// Seconds at a sample index.
inline double timeAt(std::size_t index) { return static_cast<double>(index) / kSampleRate; }

// A phase accumulator; call one wave function per sample with the current frequency.
// Saw and square are band-limited with PolyBLEP, so sweeps stay clean.
class Oscillator {
public:
    explicit Oscillator(double startPhase = 0.0) : phase_(startPhase) {}
    float sine(double hz);
    float saw(double hz);
    float square(double hz, double duty = 0.5);
    float triangle(double hz);
    double phase() const { return phase_; }

private:
    double advance(double hz); // returns the phase before the step, and the step in step_
    double phase_;
    double step_ = 0.0;
};

// Envelopes, all in seconds.
// Linear rise over attack, then exponential decay with time constant decayTau.
float attackDecay(double t, double attack, double decayTau);
// Linear attack, flat, linear release ending at length; zero outside.
float attackHoldRelease(double t, double attack, double length, double release);
// Linear interpolation and an exponential (pitch-like) glide from a to b as x goes 0..1.
inline double lerp(double a, double b, double x) { return a + (b - a) * x; }
double expGlide(double a, double b, double x);
double clamp01(double x);

// One-pole low-pass; the cutoff may change every sample.
class OnePoleLowpass {
public:
    float process(float input, double cutoffHz);

private:
    float state_ = 0.0f;
};

// One-pole high-pass (input minus its low-passed self).
class OnePoleHighpass {
public:
    float process(float input, double cutoffHz);

private:
    OnePoleLowpass lowpass_;
};

// Second-order filter with the usual cookbook responses; set the response before each
// sample (or once) and process.
class Biquad {
public:
    void setLowpass(double hz, double q);
    void setHighpass(double hz, double q);
    void setBandpass(double hz, double q); // 0 dB peak gain
    void setPeak(double hz, double q, double gainDb);
    float process(float input);

private:
    void setCoefficients(double b0, double b1, double b2, double a0, double a1, double a2);
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Soft saturation normalised so that full scale stays full scale.
float softClip(float x, float drive);

// Adds src into dst starting at offset (growing dst when needed), scaled by gain.
void mixInto(Buffer& dst, const Buffer& src, std::size_t offset, float gain);
// Scales so that the true peak (between the samples too, as a meter reads it after the
// playback filter) sits at peakDb decibels below full scale (negative number).
void normaliseTruePeak(Buffer& buffer, double peakDb);
// The gentle high-pass that takes DC and inaudible rumble out of every sound: a second-order
// Butterworth at kDcCutHz run forwards and backwards, which leaves the phase alone. A one-shot
// starts from rest; a loop is filtered in its steady state (a first lap fills the filter, the
// second is kept), so it still joins without a seam.
constexpr double kDcCutHz = 20.0;
void removeDc(Buffer& buffer);
void removeDcFromLoop(Buffer& loop);
// Raised-cosine fades at both ends so playback starts and stops without a click.
void fadeEdges(Buffer& buffer, double fadeInSeconds, double fadeOutSeconds);
// Largest absolute sample.
float peakOf(const Buffer& buffer);

} // namespace synth
