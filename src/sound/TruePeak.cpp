#include "sound/TruePeak.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sound {
namespace {

// Input samples on each side of an interpolated point; a long windowed sinc keeps the reading
// within a few hundredths of a dB up to 0.9 of the Nyquist frequency.
constexpr int kHalfTaps = 16;
constexpr int kTaps = 2 * kHalfTaps;
constexpr double kKaiserBeta = 8.0;
constexpr double kPi = 3.14159265358979323846;

// Modified Bessel function of the first kind, order 0 (for the Kaiser window).
double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

using Phase = std::array<double, kTaps>;

// One set of taps per position between two samples (phase 0 is the sample itself). Tap j of
// phase p weighs input sample n + j - (kHalfTaps - 1) for the point n + p/4.
std::array<Phase, kTruePeakOversampling> makePhases() {
    std::array<Phase, kTruePeakOversampling> phases{};
    for (int p = 0; p < kTruePeakOversampling; ++p) {
        double sum = 0.0;
        for (int j = 0; j < kTaps; ++j) {
            const double t = static_cast<double>(p) / kTruePeakOversampling - (j - (kHalfTaps - 1));
            const double sinc = t == 0.0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
            const double x = t / kHalfTaps;
            const double window = std::fabs(x) >= 1.0 ? 0.0 : besselI0(kKaiserBeta * std::sqrt(1.0 - x * x)) / besselI0(kKaiserBeta);
            phases[p][j] = sinc * window;
            sum += phases[p][j];
        }
        // Unity gain at DC in every phase: a steady level reads the same between the samples.
        for (double& tap : phases[p])
            tap /= sum;
    }
    return phases;
}

const std::array<Phase, kTruePeakOversampling>& phases() {
    static const auto table = makePhases();
    return table;
}

// Calls visit(value) for every oversampled value, in order.
template <typename Visit>
void interpolate(const std::vector<float>& samples, Visit visit) {
    const long count = static_cast<long>(samples.size());
    const auto& table = phases();
    for (long n = 0; n < count; ++n) {
        const long first = n - (kHalfTaps - 1);
        const bool inside = first >= 0 && first + kTaps <= count;
        visit(samples[static_cast<size_t>(n)]);
        for (int p = 1; p < kTruePeakOversampling; ++p) {
            double value = 0.0;
            for (int j = 0; j < kTaps; ++j) {
                const long at = first + j;
                if (inside || (at >= 0 && at < count))
                    value += table[p][j] * samples[static_cast<size_t>(at)];
            }
            visit(static_cast<float>(value));
        }
    }
}

} // namespace

double truePeak(const std::vector<float>& samples) {
    double peak = 0.0;
    interpolate(samples, [&](float value) { peak = std::max(peak, static_cast<double>(std::fabs(value))); });
    return peak;
}

std::vector<float> oversampled(const std::vector<float>& samples) {
    std::vector<float> out;
    out.reserve(samples.size() * kTruePeakOversampling);
    interpolate(samples, [&](float value) { out.push_back(value); });
    return out;
}

} // namespace sound
