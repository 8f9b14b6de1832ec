#include "sound/SdlAudioDevice.h"

#include "sound/AlsaQuiet.h"

#include <SDL.h>
#include <SDL_mixer.h>

namespace sound {
namespace {

const int kSampleRateHz = 44100;
const int kOutputChannels = 2;         // stereo
const int kDeviceBufferSamples = 1024; // ~23 ms at 44.1 kHz
// SDL_mixer does not tell its device's id; SDL numbers opened devices from 2 up (1 is the
// legacy device), and the mixer's is the one playing right after the open.
const int kFirstDeviceId = 2;
const int kLastDeviceId = 16;

} // namespace

bool SdlAudioDevice::open(std::string* error) {
    // Until the device is open or SDL's audio is shut down again (SDL's reason says why).
    AlsaQuiet quietAlsa;
    // SDL would take SIGINT and SIGTERM for a quit event that nobody reads; the game has its own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *error = SDL_GetError();
        return false;
    }
    // Ogg support is optional: without it .ogg files fail to decode one by one, .wav still plays.
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(kSampleRateHz, AUDIO_S16SYS, kOutputChannels, kDeviceBufferSamples) != 0) {
        *error = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    deviceId_ = 0;
    for (int id = kFirstDeviceId; id <= kLastDeviceId && !deviceId_; ++id)
        if (SDL_GetAudioDeviceStatus(static_cast<SDL_AudioDeviceID>(id)) == SDL_AUDIO_PLAYING)
            deviceId_ = id;
    // SDL_mixer marks a channel paused with the SDL tick count, which is 0 during the first
    // millisecond after SDL starts: a pause then would not hold.
    while (SDL_GetTicks() == 0)
        SDL_Delay(1);
    return true;
}

bool SdlAudioDevice::lost() {
    return deviceId_ && SDL_GetAudioDeviceStatus(static_cast<SDL_AudioDeviceID>(deviceId_)) == SDL_AUDIO_STOPPED;
}

void SdlAudioDevice::close() {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::leaveThread() { SDL_TLSCleanup(); }

} // namespace sound
