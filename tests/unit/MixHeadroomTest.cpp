// The loudest overlap that play produces, mixed by the game's sound engine through SDL's disk
// audio driver: a shot that bursts two people and a demon at once, the cash ring of the shells
// a frame later, over the music at a quarter. No sample may reach full scale.
#include "TestDevices.h"
#include "sound/SdlSoundEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFullScale = 32767;
constexpr double kRecordedSeconds = 1.2; // the longest of these effects lasts 0.94 s
constexpr int kBytesPerSecond = 44100 * 2 * 2; // s16 stereo

void play(sound::ISoundEngine* engine, const char* file) {
    sound::playOnce(engine, testsupport::mediaPath(std::string("sfx/") + file).c_str());
}

TEST(MixHeadroomTest, LoudestOverlapOfPlayStaysBelowFullScale) {
    char pattern[] = "/tmp/gorvane-mix-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path raw = fs::path(pattern) / "mix.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    testing::internal::CaptureStderr(); // the disk driver announces itself there
    std::string error;
    sound::SdlSoundEngine* engine = sound::SdlSoundEngine::open(&error);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(engine, nullptr) << error;

    sound::ISound* music = engine->play2D(testsupport::mediaPath("sfx/funtime.ogg").c_str(), true, false, true,
                                          sound::ESM_NO_STREAMING);
    ASSERT_NE(music, nullptr);
    music->setVolume(0.25f);
    play(engine, "shotgun2.wav");
    play(engine, "squelch0.wav");
    play(engine, "squelch0.wav");
    play(engine, "demondie.wav");
    std::this_thread::sleep_for(std::chrono::milliseconds(17)); // the next frame collects the shells
    play(engine, "chaching.wav");

    const auto wanted = static_cast<uintmax_t>(kRecordedSeconds * kBytesPerSecond);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(fs::exists(raw) && fs::file_size(raw) >= wanted) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    music->drop();
    engine->drop();

    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), wanted);
    int peak = 0, atFullScale = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        int16_t sample;
        std::memcpy(&sample, &bytes[i], 2);
        const int level = std::abs(static_cast<int>(sample));
        peak = std::max(peak, level);
        if (level >= kFullScale)
            ++atFullScale;
    }
    std::printf("mix peak %d of %d (%.1f dBFS)\n", peak, kFullScale, 20.0 * std::log10(peak / double(kFullScale)));
    EXPECT_GT(peak, kFullScale / 10) << "the effects were heard";
    EXPECT_LT(peak, kFullScale);
    EXPECT_EQ(atFullScale, 0) << "samples clipped";
    fs::remove_all(pattern);
}

} // namespace
