// The loudest overlap that play produces, mixed by the game's sound engine through SDL's disk
// audio driver: a shot that bursts two people and a demon at once, the cash ring of the shells
// a frame later, over the music at its volume. The mix limiter keeps it under its ceiling.
#include "Game.h"
#include "TestDevices.h"
#include "TestSounds.h"
#include "loudness/LoudnessReading.h"
#include "sound/MixLimiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kRecordedSeconds = 1.2; // the longest of these effects lasts 0.94 s

void play(sound::ISoundEngine& engine, const char* file) {
    sound::playOnce(&engine, testsupport::mediaPath(std::string("sfx/") + file).c_str());
}

TEST(MixHeadroomTest, LoudestOverlapOfPlayStaysUnderTheCeiling) {
    sound::ISound* music = nullptr;
    const testsupport::MixRecording mix = testsupport::recordMix(kRecordedSeconds, true, [&](sound::SdlSoundEngine& engine) {
        music = engine.play2D(testsupport::mediaPath("sfx/funtime.ogg").c_str(), true, false, true,
                              sound::ESM_NO_STREAMING);
        if (music)
            music->setVolume(Game::kMusicVolume);
        play(engine, "shotgun2.wav");
        play(engine, "squelch0.wav");
        play(engine, "squelch0.wav");
        play(engine, "demondie.wav");
        std::this_thread::sleep_for(std::chrono::milliseconds(17)); // the next frame collects the shells
        play(engine, "chaching.wav");
    });
    ASSERT_EQ(mix.error, "");
    ASSERT_NE(music, nullptr);
    music->drop();

    int peak = 0, atFullScale = 0;
    std::vector<std::vector<float>> channels(2);
    for (size_t i = 0; i < mix.left.size(); ++i)
        for (int c = 0; c < 2; ++c) {
            const int sample = c ? mix.right[i] : mix.left[i];
            peak = std::max(peak, std::abs(sample));
            atFullScale += std::abs(sample) >= 32767;
            channels[static_cast<size_t>(c)].push_back(static_cast<float>(sample / 32768.0));
        }
    const double truePeakDb = loudness::LoudnessReading(channels, testsupport::kSoundRate).truePeakDb();
    std::printf("mix peak %d (%.1f dBFS), true peak %.2f dBTP, %llu frames turned down\n", peak,
                20.0 * std::log10(peak / 32768.0), truePeakDb, static_cast<unsigned long long>(mix.framesReduced));
    EXPECT_GT(peak, 32768 / 10) << "the effects were heard";
    EXPECT_EQ(atFullScale, 0) << "samples clipped";
    EXPECT_LE(truePeakDb, -1.0);
}

} // namespace
