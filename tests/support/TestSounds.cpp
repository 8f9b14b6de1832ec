/*
 * Writes WAV files from a sample function and captures what the sound engine mixes. recordMix
 * points SDL at a raw file in a scratch folder, opens the engine, lets the caller start sounds,
 * and polls the file's size until enough has been written. Only after dropping the engine does it
 * split the file into left and right samples and delete the folder.
 */
#include "TestSounds.h"

#include "mediagen/LittleEndian.h"
#include "sound/MixLimiter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace testsupport {

void writeWav(const std::string& path, double seconds, const std::function<double(uint32_t)>& sampleAt) {
    const uint32_t samples = static_cast<uint32_t>(seconds * kSoundRate);
    const uint32_t dataBytes = samples * 2;
    std::vector<unsigned char> bytes{'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own first 8 bytes of the 44-byte header: half a second is 22050
    // samples, 44100 data bytes, and 44136 here.
    le::put32(bytes, 36 + dataBytes);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le::put32(bytes, 16);
    le::put16(bytes, 1); // PCM
    le::put16(bytes, 1); // mono
    le::put32(bytes, kSoundRate);
    le::put32(bytes, kSoundRate * 2);
    le::put16(bytes, 2);  // block align
    le::put16(bytes, 16); // bits
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    le::put32(bytes, dataBytes);
    // Nothing clips, so sampleAt has to stay within -1 to 1; 1 becomes 32767 and -1 becomes
    // -32767.
    for (uint32_t i = 0; i < samples; ++i)
        le::put16(bytes, static_cast<uint16_t>(static_cast<int16_t>(std::lround(sampleAt(i) * 32767))));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

MixRecording recordMix(double seconds, bool limitMix, const std::function<void(sound::SdlSoundEngine&)>& play) {
    MixRecording recording;
    char pattern[] = "/tmp/gorvane-mix-XXXXXX";
    // mkdtemp fills in the X's in place, so from here on pattern is the folder's real name.
    if (!mkdtemp(pattern)) {
        recording.error = "no scratch folder";
        return recording;
    }
    const fs::path raw = fs::path(pattern) / "mix.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    testing::internal::CaptureStderr(); // the disk driver announces itself there
    sound::SdlSoundEngine* engine = sound::SdlSoundEngine::open(&recording.error, limitMix);
    testing::internal::GetCapturedStderr();
    // SDL needs both variables only while the engine opens; left set, they would send later opens
    // in this process to the file too.
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    if (!engine) {
        fs::remove_all(pattern);
        return recording;
    }
    play(*engine);
    constexpr int kFrameBytes = 4; // s16 stereo
    // Cut to whole frames before multiplying, so 0.5 s wants 22050 * 4 = 88200 bytes.
    const auto wanted = static_cast<uintmax_t>(seconds * kSoundRate) * kFrameBytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10) +
                          std::chrono::duration<double>(seconds);
    // Until the file exists file_size reports an error and returns the largest value, which would
    // end the wait at once; it counts as 0 instead.
    auto written = [&] {
        std::error_code notYet;
        const uintmax_t size = fs::file_size(raw, notYet);
        return notYet ? 0 : size;
    };
    while (written() < wanted && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The limiter is reached through the engine, so its count has to be taken before the drop.
    if (const sound::MixLimiter* limiter = engine->limiter())
        recording.framesReduced = limiter->framesReduced();
    engine->drop();

    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A partial frame at the end of the file is left out.
    for (size_t at = 0; at + kFrameBytes <= bytes.size(); at += kFrameBytes) {
        int16_t sample[2];
        std::memcpy(sample, &bytes[at], kFrameBytes);
        recording.left.push_back(sample[0]);
        recording.right.push_back(sample[1]);
    }
    // Reached when the deadline passed first; the samples that did arrive stay in the recording
    // beside the error.
    if (recording.left.size() * kFrameBytes < wanted)
        recording.error = "the disk driver wrote too little";
    fs::remove_all(pattern);
    return recording;
}

} // namespace testsupport
