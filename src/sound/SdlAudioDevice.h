#pragma once
// SDL's audio with SDL2_mixer on the default output (SDL_AUDIODRIVER picks another): the calls
// that can wait on a sound server (starting SDL's audio, opening and closing the device).
//
// SDL's audio is started once and kept from the first device that opens: after a loss only
// the device is opened again. Each start of SDL's PulseAudio driver runs a hot-plug thread
// that aborts the process when the server dies during its first round trips
// (pa_operation_unref on a failed subscription); the device's own connection has no such
// thread. Until a device has opened, a failed try stops SDL's audio again, so that the next
// try picks its driver afresh: a server that starts after the game is found by its own.
#include "sound/AudioDevice.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace sound {

class SdlAudioDevice : public AudioDevice {
public:
    bool open(std::string* error) override;
    // SDL marks a device stopped when its backend gives up on it (PulseAudio's server gone,
    // a card unplugged); a server that is merely stopped keeps it playing. SDL's PipeWire
    // driver never marks it: there a mix that has stopped running counts as lost.
    bool lost() override;
    void close() override;
    // Stops SDL's audio and frees SDL's error text, kept per thread and freed for SDL's own.
    void finish() override;

private:
    // Starts SDL's audio and the mixer's decoders unless they run; false with the reason.
    bool startAudio(std::string* error);
    void stopAudio();

    bool audioStarted_ = false;
    bool everOpened_ = false;   // a device has opened on this start of SDL's audio
    int deviceId_ = 0;          // SDL's id of the mixer's device; 0 when not found playing
    bool watchMixes_ = false;   // the driver never marks its device stopped
    std::atomic<uint64_t> mixes_{0}; // buffers the mixer has filled, counted on its thread
    uint64_t mixesSeen_ = 0;
    std::chrono::steady_clock::time_point mixSeenAt_;
};

} // namespace sound
