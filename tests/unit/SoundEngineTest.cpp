// The SDL2_mixer sound engine on SDL's "dummy" driver (consumes audio in real time, plays
// nothing) and "disk" driver (writes the mixed output to a raw file we can measure).
#include "RoomGeometry.h"
#include "TestSounds.h"
#include "sound/SdlSoundEngine.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using sound::ISound;
using sound::ISoundEngine;
using sound::SdlSoundEngine;
using testsupport::writeWav;

namespace {

const int kRate = testsupport::kSoundRate;
const double kToneAmplitude = 0.5;                       // of full scale
const double kToneRms = kToneAmplitude / std::sqrt(2.0) * 32767;  // ~11585 in s16 units
const int kOutputFrameBytes = 4;                         // s16 stereo on the device

// A 440 Hz sine.
void writeTone(const std::string& path, double seconds) {
    writeWav(path, seconds, [](uint32_t i) { return kToneAmplitude * std::sin(2 * room::kPi * 440.0 * i / kRate); });
}

// One level throughout: at the device's output every change is the engine's doing.
void writeSteadyLevel(const std::string& path, double seconds) {
    writeWav(path, seconds, [](uint32_t) { return kToneAmplitude; });
}

// Polls until done() holds or the deadline passes; true when it held.
bool waitFor(const std::function<bool()>& done, double seconds = 10.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Sets an environment variable for the lifetime of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            hadOld_ = true;
            old_ = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (hadOld_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool hadOld_ = false;
    std::string old_;
};

class SoundEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/gorvane-sound-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        shortTone = dir + "/short.wav";
        longTone = dir + "/long.wav";
        writeTone(shortTone, 0.2);
        writeTone(longTone, 10.0);
    }
    void TearDown() override {
        if (engine)
            engine->drop();
        fs::remove_all(dir);
    }
    // Opens the engine on the given SDL audio driver.
    void open(const char* driver = "dummy") {
        ScopedEnv env("SDL_AUDIODRIVER", driver);
        std::string error;
        engine = SdlSoundEngine::open(&error);
        ASSERT_NE(engine, nullptr) << error;
    }
    // Opens the engine on the disk driver, which writes the mixed output to raw.
    void openDisk(const std::string& raw) {
        ScopedEnv file("SDL_DISKAUDIOFILE", raw);
        testing::internal::CaptureStderr(); // the disk driver announces itself there
        open("disk");
        testing::internal::GetCapturedStderr();
    }
    void closeEngine() {
        engine->drop();
        engine = nullptr;
    }

    std::string dir, shortTone, longTone;
    SdlSoundEngine* engine = nullptr;
};

// The pool grows past its first channels for overlapping sounds, up to the game's needs and no
// further: a pile-up (a stalled device) is cut there, quietly.
TEST_F(SoundEngineTest, OverlappingOneShotsPlayUpToTheChannelCap) {
    open();
    const int before = engine->allocatedChannelCount();
    EXPECT_LT(before, SdlSoundEngine::kMaxChannels) << "the test must overflow the initial channels";
    testing::internal::CaptureStderr();
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(engine->play2D(longTone.c_str()), nullptr) << "an untracked play gives no handle";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(engine->allocatedChannelCount(), SdlSoundEngine::kMaxChannels);
    EXPECT_EQ(engine->playingChannelCount(), SdlSoundEngine::kMaxChannels);
    // Once one ends, the next play has its channel again.
    ISound* music = engine->play2D(longTone.c_str(), true, false, true);
    EXPECT_EQ(music, nullptr) << "no channel while all are busy";
    Mix_HaltChannel(3);
    music = engine->play2D(longTone.c_str(), true, false, true);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(dynamic_cast<sound::SdlSound*>(music)->channel(), 3);
    music->drop();
}

// The id SDL gave the mixer's device: the one playing (the engine opens only one).
SDL_AudioDeviceID playingDevice() {
    for (SDL_AudioDeviceID id = 1; id < 16; ++id)
        if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING)
            return id;
    return 0;
}

// A device that stops taking samples for a while (a stopped sound server), here by pausing it:
// the one-shots fired meanwhile, and those it held up mid-play, are dropped when it
// resumes instead of coming out together; the music goes on, and new sounds play.
TEST_F(SoundEngineTest, SoundsHeldUpByAStalledDeviceAreDroppedWhenItResumes) {
    open();
    ISound* music = engine->play2D(longTone.c_str(), true, false, true);
    ASSERT_NE(music, nullptr);
    engine->play2D(longTone.c_str());
    const SDL_AudioDeviceID device = playingDevice();
    ASSERT_NE(device, 0u);
    SDL_PauseAudioDevice(device, 1);
    for (int i = 0; i < 5; ++i)
        engine->play2D(longTone.c_str());
    EXPECT_EQ(engine->playingChannelCount(), 7) << "queued on the stalled device";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    SDL_PauseAudioDevice(device, 0);
    EXPECT_TRUE(waitFor([&] { return engine->playingChannelCount() == 1; }, 5.0))
        << engine->playingChannelCount() << " still playing";
    EXPECT_FALSE(music->isFinished());
    engine->play2D(longTone.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(engine->playingChannelCount(), 2) << "a sound fired after the stall plays";
    music->drop();
}

TEST_F(SoundEngineTest, LoopedSoundRepeatsUntilStopped) {
    open();
    ISound* loop = engine->play2D(shortTone.c_str(), true, false, true, sound::ESM_NO_STREAMING);
    ASSERT_NE(loop, nullptr);
    // A one-shot of the same file started after it: once that has ended, the loop has
    // played longer than the file.
    ISound* once = engine->play2D(shortTone.c_str(), false, false, true);
    ASSERT_NE(once, nullptr);
    ASSERT_TRUE(waitFor([&] { return once->isFinished(); }));
    EXPECT_FALSE(loop->isFinished());
    EXPECT_EQ(engine->playingChannelCount(), 1);

    loop->stop();
    EXPECT_TRUE(loop->isFinished());
    EXPECT_TRUE(waitFor([&] { return engine->playingChannelCount() == 0; }, 1.0)) << "ends after its fade";
    loop->drop();
    once->drop();
}

TEST_F(SoundEngineTest, VolumeIsLinearOnTheMixerScale) {
    open();
    const struct {
        float volume;
        int mixerVolume;
    } cases[] = {{0.25f, 32}, {0.5f, 64}, {1.0f, 128}, {0.0f, 0}, {2.0f, 128}, {-1.0f, 0}};
    for (const auto& c : cases) {
        ISound* music = engine->play2D(longTone.c_str(), true, false, true, sound::ESM_NO_STREAMING);
        ASSERT_NE(music, nullptr);
        auto* sdlSound = dynamic_cast<sound::SdlSound*>(music);
        ASSERT_NE(sdlSound, nullptr);
        EXPECT_EQ(Mix_Volume(sdlSound->channel(), -1), MIX_MAX_VOLUME) << "a play starts at full scale";
        music->setVolume(c.volume);
        EXPECT_EQ(Mix_Volume(sdlSound->channel(), -1), c.mixerVolume) << "volume " << c.volume;
        EXPECT_FLOAT_EQ(music->getVolume(), c.volume);
        music->stop();
        music->drop();
    }
}

TEST_F(SoundEngineTest, EachFileIsDecodedOnce) {
    open();
    const std::string other = dir + "/other.wav";
    writeTone(other, 0.1);
    engine->play2D(shortTone.c_str());
    engine->play2D(shortTone.c_str());
    EXPECT_EQ(engine->decodedFileCount(), 1u);
    engine->play2D(other.c_str());
    engine->play2D(shortTone.c_str());
    EXPECT_EQ(engine->decodedFileCount(), 2u);
}

TEST_F(SoundEngineTest, UnplayableFileGivesNoHandleAndOneMessage) {
    open();
    const std::string missing = dir + "/missing.wav";
    const std::string garbage = dir + "/garbage.ogg";
    std::ofstream(garbage) << "not a sound file";
    for (const std::string& file : {missing, garbage}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(engine->play2D(file.c_str(), true, false, true, sound::ESM_NO_STREAMING), nullptr);
        EXPECT_EQ(engine->play2D(file.c_str()), nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        const size_t first = err.find(file);
        EXPECT_NE(first, std::string::npos) << err;
        EXPECT_EQ(err.find(file, first + 1), std::string::npos) << "said once per file: " << err;
    }
    EXPECT_EQ(engine->play2D(nullptr), nullptr);
    EXPECT_EQ(engine->playingChannelCount(), 0);
    EXPECT_EQ(engine->decodedFileCount(), 0u);
}

TEST_F(SoundEngineTest, SilencedFileNeverPlaysAndSaysNothing) {
    open();
    engine->play2D(longTone.c_str()); // decoded and playing before it is silenced
    testing::internal::CaptureStderr();
    engine->silence(shortTone.c_str());
    engine->silence(longTone.c_str());
    EXPECT_EQ(engine->play2D(shortTone.c_str(), true, false, true, sound::ESM_NO_STREAMING), nullptr);
    EXPECT_EQ(engine->play2D(longTone.c_str(), true, false, true, sound::ESM_NO_STREAMING), nullptr);
    engine->play2D(longTone.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(engine->decodedFileCount(), 1u) << "a file silenced before its first play is never decoded";
    EXPECT_EQ(engine->playingChannelCount(), 1) << "only the play from before";
    // Other files still play.
    const std::string other = dir + "/other.wav";
    writeTone(other, 0.1);
    ISound* sound = engine->play2D(other.c_str(), false, false, true);
    ASSERT_NE(sound, nullptr);
    sound->drop();
}

TEST_F(SoundEngineTest, StaleHandleLeavesAReusedChannelAlone) {
    open();
    ISound* old = engine->play2D(longTone.c_str(), true, false, true);
    ASSERT_NE(old, nullptr);
    const int channel = dynamic_cast<sound::SdlSound*>(old)->channel();
    old->setVolume(0.25f);
    old->stop();
    ASSERT_TRUE(waitFor([&] { return Mix_Playing(channel) == 0; }, 1.0)) << "the channel is freed after the fade";
    // The freed channel is the lowest free one, so the next play takes it.
    ISound* next = engine->play2D(longTone.c_str(), true, false, true);
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(dynamic_cast<sound::SdlSound*>(next)->channel(), channel);
    EXPECT_EQ(Mix_Volume(channel, -1), MIX_MAX_VOLUME) << "the old handle's volume is not inherited";

    old->setVolume(0.0f);
    old->stop();
    EXPECT_TRUE(old->isFinished());
    EXPECT_FALSE(next->isFinished());
    EXPECT_EQ(Mix_Playing(channel), 1);
    EXPECT_EQ(Mix_Volume(channel, -1), MIX_MAX_VOLUME);
    old->drop();
    next->drop();
}

TEST_F(SoundEngineTest, StartPausedHoldsTheChannel) {
    open();
    ISound* paused = engine->play2D(shortTone.c_str(), false, true, true);
    ASSERT_NE(paused, nullptr);
    const int channel = dynamic_cast<sound::SdlSound*>(paused)->channel();
    EXPECT_EQ(Mix_Paused(channel), 1);
    EXPECT_FALSE(paused->isFinished());
    paused->drop();
}

TEST_F(SoundEngineTest, ClosingStopsEverythingAndLeavesHandlesHarmless) {
    open();
    ISound* music = engine->play2D(longTone.c_str(), true, false, true);
    ASSERT_NE(music, nullptr);
    engine->play2D(longTone.c_str());
    closeEngine();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the audio subsystem is shut down";
    EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0) << "the device is closed";
    EXPECT_TRUE(music->isFinished());
    music->setVolume(0.5f);
    music->stop();
    music->drop();
}

TEST_F(SoundEngineTest, FactoryOpensTheDevice) {
    ScopedEnv env("SDL_AUDIODRIVER", "dummy");
    testing::internal::CaptureStderr();
    ISoundEngine* created = sound::createSoundEngine();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(created, nullptr);
    EXPECT_NE(dynamic_cast<SdlSoundEngine*>(created), nullptr);
    created->drop();
}

// A driver that cannot open gives an engine without a device that keeps trying, and our one
// line, nothing more: with ALSA on a machine without a card, none of the library's own
// complaints about the missing card, at the start or at the tries after it.
TEST_F(SoundEngineTest, FactoryWithoutDeviceGivesSilenceAndOneLine) {
    for (const char* driver : {"no-such-driver", "alsa"}) {
        SCOPED_TRACE(driver);
        ScopedEnv env("SDL_AUDIODRIVER", driver);
        testing::internal::CaptureStderr();
        ISoundEngine* created = sound::createSoundEngine();
        auto* engine = dynamic_cast<SdlSoundEngine*>(created);
        ASSERT_NE(engine, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(400)); // the tries at 0.25 s, then 0.5 s
        const bool opened = engine->allocatedChannelCount() > 0;
        ISound* music = created->play2D(shortTone.c_str(), true, false, true);
        created->drop();
        const std::string err = testing::internal::GetCapturedStderr();
        if (opened) {
            std::printf("%s opens a device on this machine: nothing to check\n", driver);
            music->drop();
            continue;
        }
        EXPECT_EQ(err, "Sound: no sound server or sound card to play on; playing silently.\n")
            << "in the player's words, not the last driver's";
        EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
        ASSERT_NE(music, nullptr) << "the music waits for the device";
        EXPECT_TRUE(music->isFinished()) << "the engine is gone";
        music->drop();
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    }
}

// After the factory the ALSA library has its own handler back: the same failing open made
// straight through the library speaks again.
TEST_F(SoundEngineTest, AlsaKeepsItsOwnHandlerAfterTheFactory) {
    {
        ScopedEnv env("SDL_AUDIODRIVER", "alsa");
        testing::internal::CaptureStderr();
        sound::createSoundEngine()->drop();
        testing::internal::GetCapturedStderr();
    }
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(alsa, nullptr);
    using PcmOpen = int (*)(void**, const char*, int, int);
    auto pcmOpen = reinterpret_cast<PcmOpen>(dlsym(alsa, "snd_pcm_open"));
    ASSERT_NE(pcmOpen, nullptr);
    void* pcm = nullptr;
    testing::internal::CaptureStderr();
    const int result = pcmOpen(&pcm, "default", 0 /* playback */, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    if (result >= 0) {
        reinterpret_cast<int (*)(void*)>(dlsym(alsa, "snd_pcm_close"))(pcm);
        dlclose(alsa);
        GTEST_SKIP() << "this machine has an ALSA sound card";
    }
    EXPECT_NE(err.find("ALSA lib"), std::string::npos) << "the library's handler is back";
    dlclose(alsa);
}

std::vector<char> readRaw(const std::string& raw) {
    std::ifstream in(raw, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The left channel of the disk device's output, in s16 units.
std::vector<int> leftChannel(const std::string& raw) {
    const std::vector<char> bytes = readRaw(raw);
    std::vector<int> left;
    for (size_t i = 0; i + kOutputFrameBytes <= bytes.size(); i += kOutputFrameBytes) {
        int16_t sample;
        std::memcpy(&sample, &bytes[i], 2);
        left.push_back(sample);
    }
    return left;
}

// A stopped sound, looped like the music or not, fades to silence over 30 ms in even steps no
// larger than the fade's own; a sound that ends by itself ends as its file does.
TEST_F(SoundEngineTest, StopFadesOutAndSoundsEndingByThemselvesAreUntouched) {
    const std::string longLevel = dir + "/level-long.wav";
    const std::string shortLevel = dir + "/level-short.wav";
    writeSteadyLevel(longLevel, 1.0);
    writeSteadyLevel(shortLevel, 0.2);
    const double fadeSeconds = 0.030;
    const struct {
        const char* name;
        const std::string& file;
        bool looped;
        bool stopped;
    } cases[] = {
        {"looped at a quarter volume, as the music", longLevel, true, true},
        {"one-shot stopped while playing", longLevel, false, true},
        {"one-shot ending by itself", shortLevel, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string raw = dir + "/out.raw";
        openDisk(raw);
        ASSERT_NE(engine, nullptr);
        ISound* sound = engine->play2D(c.file.c_str(), c.looped, false, true, sound::ESM_NO_STREAMING);
        ASSERT_NE(sound, nullptr);
        sound->setVolume(0.25f);
        auto written = [&](double seconds) {
            return fs::exists(raw) && fs::file_size(raw) >= static_cast<uintmax_t>(seconds * kRate * kOutputFrameBytes);
        };
        ASSERT_TRUE(waitFor([&] { return written(0.3); }));
        if (c.stopped) {
            sound->stop();
            EXPECT_TRUE(sound->isFinished()) << "finished for the game from the stop on";
        }
        ASSERT_TRUE(waitFor([&] { return written(0.8); }));
        EXPECT_TRUE(waitFor([&] { return engine->playingChannelCount() == 0; }, 1.0)) << "the channel is free again";
        sound->drop();
        closeEngine();

        const std::vector<int> left = leftChannel(raw);
        const auto start = std::find_if(left.begin(), left.end(), [](int s) { return s != 0; });
        ASSERT_LT(start + 100, left.end());
        const int level = *(start + 100);
        EXPECT_GT(level, 1000);
        // Held at its level from the start until the fall begins.
        const auto fall = std::find_if(start + 100, left.end(), [&](int s) { return s != level; });
        ASSERT_NE(fall, left.end());
        const auto silent = std::find(fall, left.end(), 0);
        EXPECT_TRUE(std::all_of(silent, left.end(), [](int s) { return s == 0; })) << "silent after";
        const long fallFrames = silent - fall;
        if (!c.stopped) {
            EXPECT_EQ(silent - start, std::lround(0.2 * kRate)) << "the whole file";
            EXPECT_EQ(fallFrames, 0) << "its own end: no fade added";
            continue;
        }
        ASSERT_NE(silent, left.end());
        EXPECT_NEAR(fallFrames, fadeSeconds * kRate, 0.001 * kRate);
        const double fadeStep = level / (fadeSeconds * kRate);
        int largestStep = 0;
        for (auto at = fall; at != silent + 1; ++at) {
            const int step = *(at - 1) - *at;
            EXPECT_GE(step, 0) << "falls without rising";
            largestStep = std::max(largestStep, step);
        }
        EXPECT_LE(largestStep, std::ceil(fadeStep) + 1) << "fade step " << fadeStep;
        fs::remove(raw);
    }
}

TEST_F(SoundEngineTest, StoppingAPausedSoundFreesItsChannelAtOnce) {
    open();
    ISound* paused = engine->play2D(longTone.c_str(), true, true, true);
    ASSERT_NE(paused, nullptr);
    paused->stop();
    EXPECT_TRUE(paused->isFinished());
    EXPECT_EQ(engine->playingChannelCount(), 0);
    paused->drop();
}

// RMS, in s16 units, of the device output between two times (seconds from the device open).
double outputRms(const std::vector<char>& raw, double from, double to) {
    const size_t begin = static_cast<size_t>(from * kRate) * kOutputFrameBytes;
    const size_t end = std::min(raw.size(), static_cast<size_t>(to * kRate) * kOutputFrameBytes);
    double sum = 0;
    size_t count = 0;
    for (size_t i = begin; i + 1 < end; i += 2) {
        int16_t sample;
        std::memcpy(&sample, &raw[i], 2);
        sum += double(sample) * sample;
        ++count;
    }
    return count ? std::sqrt(sum / count) : 0.0;
}

TEST_F(SoundEngineTest, LoopedSoundIsHeardPastItsLengthOnTheDiskDevice) {
    const double measuredSeconds = 1.0; // the 0.2 s tone, measured from 0.5 s to 1.0 s
    const struct {
        bool looped;
        bool heard;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        const std::string raw = dir + "/out.raw";
        openDisk(raw);
        ASSERT_NE(engine, nullptr);
        ISound* music = engine->play2D(shortTone.c_str(), c.looped, false, true);
        ASSERT_NE(music, nullptr);
        const auto wanted = static_cast<uintmax_t>(measuredSeconds * kRate * kOutputFrameBytes);
        ASSERT_TRUE(waitFor([&] { return fs::exists(raw) && fs::file_size(raw) >= wanted; }));
        music->drop();
        closeEngine();

        const std::vector<char> bytes = readRaw(raw);
        EXPECT_GT(outputRms(bytes, 0.0, 0.5), 0.3 * kToneRms) << "the start is heard";
        const double late = outputRms(bytes, 0.5, measuredSeconds);
        if (c.heard)
            EXPECT_GT(late, 0.7 * kToneRms) << "looped";
        else
            EXPECT_LT(late, 10.0) << "one-shot";
        fs::remove(raw);
    }
}

} // namespace
