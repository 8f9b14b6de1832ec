#include "sound/SdlAudioDevice.h"

#include "sound/AlsaQuiet.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstring>

namespace sound {
namespace {

const int kSampleRateHz = 44100;
const int kOutputChannels = 2;         // stereo
const int kDeviceBufferSamples = 1024; // ~23 ms at 44.1 kHz
// SDL_mixer does not tell its device's id; SDL numbers opened devices from 2 up (1 is the
// legacy device), and the mixer's is the one playing right after the open.
const int kFirstDeviceId = 2;
const int kLastDeviceId = 16;
// The driver that never marks its device stopped, and how long its mix may stand still before
// the device counts as lost: the mixer fills a buffer every few tens of milliseconds.
const char* const kSilentlyStoppingDriver = "pipewire";
const std::chrono::milliseconds kLongestMixGap(1000);

// On the mixer's thread, once per buffer after all channels are mixed.
void SDLCALL countMix(int /*channel*/, void* /*stream*/, int /*bytes*/, void* counter) {
    static_cast<std::atomic<uint64_t>*>(counter)->fetch_add(1, std::memory_order_relaxed);
}

} // namespace

bool SdlAudioDevice::startAudio(std::string* error) {
    if (audioStarted_)
        return true;
    // SDL would take SIGINT and SIGTERM for a quit event that nobody reads; the game has its own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *error = SDL_GetError();
        return false;
    }
    // Ogg support is optional: without it .ogg files fail to decode one by one, .wav still plays.
    Mix_Init(MIX_INIT_OGG);
    audioStarted_ = true;
    return true;
}

void SdlAudioDevice::stopAudio() {
    if (!audioStarted_)
        return;
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted_ = false;
    everOpened_ = false;
}

bool SdlAudioDevice::open(std::string* error) {
    // Until the device is open or SDL's audio is shut down again (SDL's reason says why).
    AlsaQuiet quietAlsa;
    if (!startAudio(error))
        return false;
    if (Mix_OpenAudio(kSampleRateHz, AUDIO_S16SYS, kOutputChannels, kDeviceBufferSamples) != 0) {
        *error = Mix_GetError();
        if (!everOpened_)
            stopAudio();
        return false;
    }
    everOpened_ = true;
    deviceId_ = 0;
    for (int id = kFirstDeviceId; id <= kLastDeviceId && !deviceId_; ++id)
        if (SDL_GetAudioDeviceStatus(static_cast<SDL_AudioDeviceID>(id)) == SDL_AUDIO_PLAYING)
            deviceId_ = id;
    const char* driver = SDL_GetCurrentAudioDriver();
    watchMixes_ = driver && std::strcmp(driver, kSilentlyStoppingDriver) == 0;
    mixes_ = 0;
    mixesSeen_ = 0;
    mixSeenAt_ = std::chrono::steady_clock::now();
    if (watchMixes_ && !Mix_RegisterEffect(MIX_CHANNEL_POST, countMix, nullptr, &mixes_))
        watchMixes_ = false;
    // SDL_mixer marks a channel paused with the SDL tick count, which is 0 during the first
    // millisecond after SDL starts: a pause then would not hold.
    while (SDL_GetTicks() == 0)
        SDL_Delay(1);
    return true;
}

bool SdlAudioDevice::lost() {
    if (!deviceId_ || SDL_GetAudioDeviceStatus(static_cast<SDL_AudioDeviceID>(deviceId_)) == SDL_AUDIO_STOPPED)
        return true;
    if (!watchMixes_)
        return false;
    const uint64_t mixes = mixes_.load(std::memory_order_relaxed);
    const auto now = std::chrono::steady_clock::now();
    if (mixes != mixesSeen_) {
        mixesSeen_ = mixes;
        mixSeenAt_ = now;
        return false;
    }
    return now - mixSeenAt_ > kLongestMixGap;
}

void SdlAudioDevice::close() {
    Mix_CloseAudio(); // also takes the mix counter off
    deviceId_ = 0;
}

void SdlAudioDevice::finish() {
    stopAudio();
    SDL_TLSCleanup();
}

} // namespace sound
