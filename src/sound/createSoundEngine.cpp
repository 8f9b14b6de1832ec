#include "sound/DeviceKeeper.h"
#include "sound/SdlSoundEngine.h"

#include <cstdio>
#include <string>

namespace sound {

ISoundEngine* createSoundEngine() {
    std::string error; // SDL's reason names only the last of its drivers: not for the player
    SdlSoundEngine* engine = SdlSoundEngine::open(&error);
    // A machine without sound still plays the game; a server that comes later is used.
    if (!error.empty())
        std::fputs("Sound: no sound server or sound card to play on; playing silently.\n", stderr);
    return engine;
}

bool soundThreadLeftBehind() { return DeviceKeeper::threadLeftBehind(); }

} // namespace sound
