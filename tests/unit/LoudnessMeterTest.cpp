// The loudness and true-peak readings that the media generator, the mix tests and the sound
// benchmark rely on, checked against known signals and the published 48 kHz filter.
#include "sound/LoudnessMeter.h"
#include "sound/TruePeak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using sound::LoudnessMeter;

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

double fromDb(double db) { return std::pow(10.0, db / 20.0); }
double toDb(double amplitude) { return 20.0 * std::log10(amplitude); }

// A sine of peak amplitude `db` dBFS, `seconds` long, appended to a buffer.
void appendSine(std::vector<float>& out, double hz, double db, double seconds, double phase = 0.0) {
    const size_t count = static_cast<size_t>(std::lround(seconds * kRate));
    const size_t start = out.size();
    for (size_t i = 0; i < count; ++i)
        out.push_back(static_cast<float>(fromDb(db) * std::sin(2 * kPi * hz * (start + i) / kRate + phase)));
}

struct Stretch {
    double db;
    double seconds;
};

// The same 1 kHz programme on both channels, stretch after stretch.
std::vector<std::vector<float>> stereoProgramme(const std::vector<Stretch>& stretches) {
    std::vector<float> channel;
    for (const Stretch& s : stretches)
        appendSine(channel, 1000.0, s.db, s.seconds);
    return {channel, channel};
}

TEST(LoudnessMeterTest, KWeightingAt48kHzHasThePublishedCoefficients) {
    const LoudnessMeter::Section shelf = LoudnessMeter::shelf(48000);
    const LoudnessMeter::Section highPass = LoudnessMeter::highPass(48000);
    const struct {
        double actual, published;
    } cases[] = {
        {shelf.b0, 1.53512485958697},   {shelf.b1, -2.69169618940638}, {shelf.b2, 1.19839281085285},
        {shelf.a1, -1.69065929318241},  {shelf.a2, 0.73248077421585},  {highPass.b0, 1.0},
        {highPass.b1, -2.0},            {highPass.b2, 1.0},            {highPass.a1, -1.99004745483398},
        {highPass.a2, 0.99007225036621},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.actual, c.published, 1e-7);
}

// Stereo sine programmes whose loudness is known (the usual meter conformance signals).
TEST(LoudnessMeterTest, IntegratedLoudnessOfKnownProgrammes) {
    const struct {
        const char* name;
        std::vector<Stretch> stretches;
        double lufs;
    } cases[] = {
        {"steady -23 dBFS", {{-23, 20}}, -23.0},
        {"steady -33 dBFS", {{-33, 20}}, -33.0},
        {"quiet ends below the relative gate", {{-36, 10}, {-23, 60}, {-36, 10}}, -23.0},
        {"silence-like ends below the absolute gate", {{-72, 10}, {-36, 10}, {-23, 20}, {-36, 10}, {-72, 10}}, -23.0},
        {"louder middle, ends above the gate", {{-26, 20}, {-20, 20.1}, {-26, 20}}, -23.0},
    };
    for (const auto& c : cases) {
        const LoudnessMeter meter(stereoProgramme(c.stretches), kRate);
        EXPECT_NEAR(meter.integrated(), c.lufs, 0.1) << c.name;
    }
}

TEST(LoudnessMeterTest, LoudestShortTermIsTheLoudestThreeSeconds) {
    EXPECT_NEAR(LoudnessMeter(stereoProgramme({{-23, 10}}), kRate).loudestShortTerm(), -23.0, 0.1);
    EXPECT_NEAR(LoudnessMeter(stereoProgramme({{-30, 5}, {-20, 4}, {-30, 5}}), kRate).loudestShortTerm(), -20.0, 0.1);
    // Two seconds at -20 in the loudest window with one at -30: 10 log10((2 + 0.1) / 3).
    EXPECT_NEAR(LoudnessMeter(stereoProgramme({{-30, 5}, {-20, 2}, {-30, 5}}), kRate).loudestShortTerm(),
                -20.0 + 10.0 * std::log10(2.1 / 3.0), 0.1);
}

TEST(LoudnessMeterTest, SilenceAndShortSignalsHaveNoLoudness) {
    const std::vector<float> silence(kRate * 5, 0.0f);
    EXPECT_TRUE(std::isinf(LoudnessMeter({silence, silence}, kRate).integrated()));
    EXPECT_TRUE(std::isinf(LoudnessMeter(stereoProgramme({{-23, 0.35}}), kRate).integrated())) << "no whole block";
    EXPECT_TRUE(std::isinf(LoudnessMeter(stereoProgramme({{-23, 2.9}}), kRate).loudestShortTerm()));
    EXPECT_TRUE(std::isinf(LoudnessMeter({}, kRate).integrated()));
}

// Sines whose peaks fall between the samples read their real amplitude; samples read less.
TEST(LoudnessMeterTest, TruePeakFindsPeaksBetweenSamples) {
    const struct {
        double hz, phase;
        double samplePeakDb, truePeakDb; // read against the amplitude
    } cases[] = {
        {kRate / 4.0, kPi / 4, -3.01, 0.0}, // every sample 45 degrees off a crest
        {1000.0, 0.0, 0.0, 0.0},
        {kRate / 6.0, 0.0, -1.25, 0.0},     // samples 30 degrees either side of each crest
        {kRate / 5.0, kPi / 5, -0.44, 0.0}, // samples 18 degrees off
        // Near the top of the band even the 4x points fall 18 degrees off the crests: the
        // reading's known limit (at most about half a dB, below).
        {0.4 * kRate, 0.4 * kPi, -0.44, -0.44},
    };
    for (const auto& c : cases) {
        std::vector<float> tone;
        appendSine(tone, c.hz, -6.0, 1.0, c.phase);
        // Faded in and out: a sine cut off dead rings past its level at the cut.
        const size_t fade = kRate / 50;
        for (size_t i = 0; i < fade; ++i) {
            const float gain = static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / fade));
            tone[i] *= gain;
            tone[tone.size() - 1 - i] *= gain;
        }
        double samplePeak = 0.0;
        for (float s : tone)
            samplePeak = std::max(samplePeak, static_cast<double>(std::fabs(s)));
        EXPECT_NEAR(toDb(sound::truePeak(tone)), -6.0 + c.truePeakDb, 0.05) << c.hz << " Hz";
        EXPECT_NEAR(toDb(samplePeak), -6.0 + c.samplePeakDb, 0.3) << c.hz << " Hz";
    }
}

TEST(LoudnessMeterTest, OversamplingKeepsTheSamplesAndSilence) {
    std::vector<float> tone;
    appendSine(tone, 440.0, -3.0, 0.1);
    const std::vector<float> fine = sound::oversampled(tone);
    ASSERT_EQ(fine.size(), tone.size() * sound::kTruePeakOversampling);
    for (size_t i = 0; i < tone.size(); ++i)
        ASSERT_EQ(fine[i * sound::kTruePeakOversampling], tone[i]) << i;
    EXPECT_EQ(sound::truePeak(std::vector<float>(100, 0.0f)), 0.0);
    EXPECT_EQ(sound::truePeak({}), 0.0);
    // A steady level reads the same between the samples, away from the edges.
    const std::vector<float> steady(200, 0.25f);
    const std::vector<float> steadyFine = sound::oversampled(steady);
    for (size_t i = 100 * 4; i < 101 * 4; ++i)
        EXPECT_NEAR(steadyFine[i], 0.25f, 1e-6f);
}

} // namespace
