/*
 * Filters the whole signal once, in the constructor: each channel goes through the shelf and then
 * the high-pass, and its mean square is added to a shared list with one power per 100 ms segment.
 * Both readings then only average runs of neighbouring segments, so overlapping windows need no
 * second filtering. Averages are taken on power and turned into decibels last, since decibels
 * cannot be averaged directly.
 */
#include "sound/LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sound {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kOffsetDb = -0.691;      // makes a 1 kHz sine read its own level
constexpr double kAbsoluteGate = -70.0;   // LUFS
constexpr double kRelativeGate = -10.0;   // LU below the mean of the blocks past the absolute gate
constexpr size_t kSegmentsPerBlock = 4;   // 400 ms blocks, overlapping by 300 ms
constexpr size_t kSegmentsShortTerm = 30; // 3 s

// Zero power gives minus infinity, which fails the gates and loses to any real level, so digital
// silence needs no case of its own.
double loudnessOf(double power) { return kOffsetDb + 10.0 * std::log10(power); }

// Remembers the last two inputs and outputs, so each channel needs its own instance per stage, fed
// in sample order.
class SectionFilter {
public:
    explicit SectionFilter(const LoudnessMeter::Section& s) : s_(s) {}
    double process(double x) {
        const double y = s_.b0 * x + s_.b1 * x1_ + s_.b2 * x2_ - s_.a1 * y1_ - s_.a2 * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    LoudnessMeter::Section s_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

} // namespace

// Both sections come from their analogue prototypes by the bilinear transform, so any rate
// gets the response the published 48 kHz coefficients have.
LoudnessMeter::Section LoudnessMeter::shelf(int sampleRate) {
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    // The tangent pre-warps f0, so the bilinear transform leaves it at the intended frequency
    // whatever the rate.
    const double k = std::tan(kPi * f0 / sampleRate);
    const double vh = std::pow(10.0, gainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

LoudnessMeter::Section LoudnessMeter::highPass(int sampleRate) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(kPi * f0 / sampleRate);
    const double a0 = 1.0 + k / q + k * k;
    // The numerator sums to zero (1 - 2 + 1), so a constant offset in the signal dies away instead
    // of counting as loudness.
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

LoudnessMeter::LoudnessMeter(const std::vector<std::vector<float>>& channels, int sampleRate) {
    // 44100 Hz gives 4410 samples; a tail shorter than one segment is left out, and a rate below
    // 10 gives no segments rather than a division by zero.
    const size_t segmentSamples = static_cast<size_t>(sampleRate) / 10;
    const size_t length = channels.empty() ? 0 : channels[0].size();
    segmentPower_.assign(segmentSamples ? length / segmentSamples : 0, 0.0);
    for (const std::vector<float>& channel : channels) {
        SectionFilter stage1(shelf(sampleRate)), stage2(highPass(sampleRate));
        for (size_t segment = 0; segment < segmentPower_.size(); ++segment) {
            double sum = 0.0;
            for (size_t i = segment * segmentSamples; i < (segment + 1) * segmentSamples; ++i) {
                const double weighted = stage2.process(stage1.process(channel[i]));
                sum += weighted * weighted;
            }
            segmentPower_[segment] += sum / segmentSamples;
        }
    }
}

double LoudnessMeter::windowPower(size_t first, size_t count) const {
    double sum = 0.0;
    for (size_t i = first; i < first + count; ++i)
        sum += segmentPower_[i];
    return sum / count;
}

double LoudnessMeter::integrated() const {
    const double silent = -std::numeric_limits<double>::infinity();
    std::vector<double> blocks; // mean power of every block above the absolute gate
    // Ten segments give seven blocks. Adding on the left, not subtracting from the size, keeps the
    // unsigned arithmetic from wrapping when there are fewer than four.
    for (size_t first = 0; first + kSegmentsPerBlock <= segmentPower_.size(); ++first) {
        const double power = windowPower(first, kSegmentsPerBlock);
        if (loudnessOf(power) > kAbsoluteGate)
            blocks.push_back(power);
    }
    if (blocks.empty())
        return silent;
    double sum = 0.0;
    for (double power : blocks)
        sum += power;
    // The second gate follows the programme: if the blocks average -20, those at -30 or below are
    // dropped, so pauses do not pull the result down.
    const double gate = loudnessOf(sum / blocks.size()) + kRelativeGate;
    double kept = 0.0;
    size_t count = 0;
    for (double power : blocks) {
        if (loudnessOf(power) > gate) {
            kept += power;
            ++count;
        }
    }
    return count ? loudnessOf(kept / count) : silent;
}

double LoudnessMeter::loudestShortTerm() const {
    double loudest = -std::numeric_limits<double>::infinity();
    for (size_t first = 0; first + kSegmentsShortTerm <= segmentPower_.size(); ++first)
        loudest = std::max(loudest, loudnessOf(windowPower(first, kSegmentsShortTerm)));
    return loudest;
}

} // namespace sound
