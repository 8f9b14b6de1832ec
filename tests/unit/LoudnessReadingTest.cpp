// The loudness library wired right: known signals read what the standard says they read.
#include "RoomGeometry.h"
#include "loudness/LoudnessReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

using loudness::LoudnessReading;

namespace {

constexpr int kRate = 44100;

double fromDb(double db) { return std::pow(10.0, db / 20.0); }

struct Stretch {
    double db; // the sine's peak, dBFS
    double seconds;
};

// A sine stretch after stretch, faded in and out over 20 ms: a sine cut off dead rings past
// its level at the cut, between the samples.
std::vector<float> sine(double hz, const std::vector<Stretch>& stretches, double phase = 0.0) {
    std::vector<float> out;
    for (const Stretch& s : stretches)
        for (long i = 0, n = std::lround(s.seconds * kRate); i < n; ++i)
            out.push_back(static_cast<float>(
                fromDb(s.db) * std::sin(2 * room::kPi * hz * static_cast<double>(out.size()) / kRate + phase)));
    const std::size_t fade = std::min<std::size_t>(kRate / 50, out.size() / 2);
    for (std::size_t i = 0; i < fade; ++i) {
        const float gain = static_cast<float>(0.5 - 0.5 * std::cos(room::kPi * i / fade));
        out[i] *= gain;
        out[out.size() - 1 - i] *= gain;
    }
    return out;
}

// Programmes of 1 kHz sines whose loudness the standard's conformance tests give.
TEST(LoudnessReadingTest, KnownProgrammesReadTheirLoudness) {
    const struct {
        const char* name;
        int channels;
        std::vector<Stretch> stretches;
        double integrated, loudestShortTerm, loudestMomentary;
    } cases[] = {
        {"stereo at -23 dBFS", 2, {{-23, 20}}, -23.0, -23.0, -23.0},
        {"stereo at -33 dBFS", 2, {{-33, 20}}, -33.0, -33.0, -33.0},
        {"quiet ends below the relative gate", 2, {{-36, 10}, {-23, 60}, {-36, 10}}, -23.0, -23.0, -23.0},
        {"a louder second in the middle", 2, {{-30, 5}, {-20, 1}, {-30, 5}}, -27.4, -24.0, -20.0},
        {"mono is heard on both speakers", 1, {{-23, 20}}, -23.0, -23.0, -23.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LoudnessReading reading(std::vector<std::vector<float>>(c.channels, sine(1000.0, c.stretches)), kRate);
        EXPECT_NEAR(reading.integrated(), c.integrated, 0.1);
        EXPECT_NEAR(reading.loudestShortTerm(), c.loudestShortTerm, 0.1);
        EXPECT_NEAR(reading.loudestMomentary(), c.loudestMomentary, 0.1);
    }
}

// Sines whose crests fall between the samples read their amplitude, not their samples' peak.
TEST(LoudnessReadingTest, TruePeakFindsCrestsBetweenSamples) {
    const struct {
        double hz, phase;
        double samplePeakDb; // below the amplitude, where the samples fall
    } cases[] = {
        {1000.0, 0.0, 0.0},
        {kRate / 4.0, room::kPi / 4, -3.01}, // every sample 45 degrees off a crest
        {kRate / 6.0, 0.0, -1.25},           // 30 degrees either side of each crest
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        const std::vector<float> tone = sine(c.hz, {{-6.0, 1.0}}, c.phase);
        float samplePeak = 0.0f;
        for (float s : tone)
            samplePeak = std::max(samplePeak, std::fabs(s));
        EXPECT_NEAR(20.0 * std::log10(samplePeak), -6.0 + c.samplePeakDb, 0.05);
        EXPECT_NEAR(LoudnessReading({tone, tone}, kRate).truePeakDb(), -6.0, 0.1);
    }
}

TEST(LoudnessReadingTest, SilenceShortAndUnevenProgrammes) {
    const std::vector<float> silence(kRate * 5, 0.0f);
    const LoudnessReading quiet({silence, silence}, kRate);
    EXPECT_TRUE(std::isinf(quiet.integrated()));
    EXPECT_TRUE(std::isinf(quiet.loudestShortTerm()));
    EXPECT_EQ(quiet.truePeak(), 0.0);
    const LoudnessReading brief({sine(1000.0, {{-23, 2.9}})}, kRate);
    EXPECT_NEAR(brief.integrated(), -23.0, 0.1);
    EXPECT_TRUE(std::isinf(brief.loudestShortTerm())) << "shorter than 3 s";
    EXPECT_TRUE(std::isinf(LoudnessReading({}, kRate).integrated()));
    // Channels of unequal length are read as long as the shortest.
    const LoudnessReading uneven({sine(1000.0, {{-23, 20}}), sine(1000.0, {{-23, 10}})}, kRate);
    EXPECT_NEAR(uneven.integrated(), -23.0, 0.1);
}

} // namespace
