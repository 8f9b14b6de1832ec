#pragma once
// SDL's audio with SDL2_mixer on the default output (SDL_AUDIODRIVER picks another): the calls
// that can wait on a sound server (starting SDL's audio, opening and closing the device).
#include "sound/AudioDevice.h"

namespace sound {

class SdlAudioDevice : public AudioDevice {
public:
    bool open(std::string* error) override;
    // SDL marks a device stopped when its backend gives up on it (PulseAudio's server gone,
    // a card unplugged); a server that is merely stopped keeps it playing.
    bool lost() override;
    void close() override;
    // SDL keeps its error text per thread, freed for its own threads only.
    void leaveThread() override;

private:
    int deviceId_ = 0; // SDL's id of the mixer's device; 0 when it could not be told
};

} // namespace sound
