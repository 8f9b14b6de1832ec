/*
 * Feeds a programme to libebur128 in hops of 100 ms and keeps the highest windowed readings along
 * the way. The integrated loudness and the true peak are read once, after the last frame. All the
 * work happens in the constructor; the accessors only return the stored results.
 */
#include "loudness/LoudnessReading.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace loudness {
namespace {

constexpr double kSilent = -std::numeric_limits<double>::infinity();
constexpr int kHopsPerSecond = 10;       // windows are read every 100 ms
constexpr std::size_t kMomentaryHops = 4; // 400 ms
constexpr std::size_t kShortTermHops = 30; // 3 s

// The library's reading, or minus infinity when it has none (it reports silence as -HUGE_VAL).
double reading(int (*read)(ebur128_state*, double*), ebur128_state* meter) {
    double value = 0.0;
    return read(meter, &value) == EBUR128_SUCCESS && std::isfinite(value) ? value : kSilent;
}

} // namespace

// Without channels, with too low a rate or when the meter cannot be created, the readings stay at
// minus infinity and the peak at 0.
LoudnessReading::LoudnessReading(const std::vector<std::vector<float>>& channels, int sampleRate)
    : integrated_(kSilent), loudestShortTerm_(kSilent), loudestMomentary_(kSilent) {
    const std::size_t count = channels.size();
    std::size_t frames = count ? channels[0].size() : 0;
    for (const std::vector<float>& channel : channels)
        frames = std::min(frames, channel.size()); // a longer channel's end is left out
    // A rate below 10 would make the hop 0 frames long, and the loop below would never advance.
    if (count == 0 || sampleRate < kHopsPerSecond)
        return;
    ebur128_state* meter = ebur128_init(static_cast<unsigned>(count), static_cast<unsigned long>(sampleRate),
                                        EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK);
    if (!meter)
        return;
    // Dual mono doubles the channel's energy, which raises its loudness by about 3 dB.
    if (count == 1)
        ebur128_set_channel(meter, 0, EBUR128_DUAL_MONO);

    // Whole frames only: 44100 gives 4410, while 11025 gives 1102.
    const std::size_t hop = static_cast<std::size_t>(sampleRate / kHopsPerSecond);
    std::vector<float> interleaved(hop * count);
    std::size_t hops = 0;
    for (std::size_t first = 0; first < frames; first += hop) {
        const std::size_t length = std::min(hop, frames - first);
        for (std::size_t c = 0; c < count; ++c)
            for (std::size_t i = 0; i < length; ++i)
                interleaved[i * count + c] = channels[c][first + i];
        ebur128_add_frames_float(meter, interleaved.data(), length);
        if (length < hop)
            break; // the last part hop counts in the whole, but no window ends on it
        ++hops;
        // The first full window ends on hop 4, that is at 400 ms; an earlier reading would cover a
        // window only partly filled.
        if (hops >= kMomentaryHops)
            loudestMomentary_ = std::max(loudestMomentary_, reading(ebur128_loudness_momentary, meter));
        if (hops >= kShortTermHops)
            loudestShortTerm_ = std::max(loudestShortTerm_, reading(ebur128_loudness_shortterm, meter));
    }
    integrated_ = reading(ebur128_loudness_global, meter);
    double value = 0.0;
    for (std::size_t c = 0; c < count; ++c)
        if (ebur128_true_peak(meter, static_cast<unsigned>(c), &value) == EBUR128_SUCCESS)
            truePeak_ = std::max(truePeak_, value);
    ebur128_destroy(&meter);
}

// Full scale gives 0 dB, 0.5 about -6 dB, and silence minus infinity.
double LoudnessReading::truePeakDb() const { return 20.0 * std::log10(truePeak_); }

} // namespace loudness
