#include "sound/DeviceKeeper.h"
#include "sound/SdlSoundEngine.h"
#include "sound/SilentSoundEngine.h"

#include <cstdio>
#include <string>

namespace sound {

ISoundEngine* createSoundEngine() {
    std::string error; // SDL's reason names only the last of its drivers: not for the player
    if (ISoundEngine* engine = SdlSoundEngine::open(&error))
        return engine;
    // A machine without sound still plays the game.
    std::fputs("Sound: no sound server or sound card to play on; playing silently.\n", stderr);
    return new SilentSoundEngine;
}

bool soundThreadLeftBehind() { return DeviceKeeper::threadLeftBehind(); }

} // namespace sound
