#pragma once
// Keeps the ALSA library's own complaints off stderr while the audio device is being opened.
// On a machine without a sound card SDL's ALSA driver fails with a page of such lines before
// our one clear line; that line (with SDL's reason) says all the player needs.

namespace sound {

class AlsaQuiet {
public:
    // Silences the library's error handler, if the library is on this machine.
    AlsaQuiet();
    // Gives the library its own handler back.
    ~AlsaQuiet();
    AlsaQuiet(const AlsaQuiet&) = delete;
    AlsaQuiet& operator=(const AlsaQuiet&) = delete;

private:
    void* library_;    // our reference to libasound, or null
    void* setHandler_; // its snd_lib_error_set_handler, or null
};

} // namespace sound
