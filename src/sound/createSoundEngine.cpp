#include "sound/SdlSoundEngine.h"
#include "sound/SilentSoundEngine.h"

#include <cstdio>
#include <string>

namespace sound {

ISoundEngine* createSoundEngine() {
    std::string error;
    if (ISoundEngine* engine = SdlSoundEngine::open(&error))
        return engine;
    // A machine without sound still plays the game.
    std::fprintf(stderr, "Sound: no audio device (%s); playing silently.\n", error.c_str());
    return new SilentSoundEngine;
}

} // namespace sound
