#include "sound/AlsaQuiet.h"

#include <dlfcn.h>

namespace sound {
namespace {

extern "C" {
typedef void (*AlsaErrorHandler)(const char* file, int line, const char* function, int err, const char* fmt, ...);
typedef int (*SetAlsaErrorHandler)(AlsaErrorHandler handler);
}

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

} // namespace

// SDL loads libasound itself with dlopen: opening the same shared object reaches the same
// handler. No link-time dependency, and nothing happens where the library is absent.
AlsaQuiet::AlsaQuiet() : library_(dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)), setHandler_(nullptr) {
    if (!library_)
        return;
    setHandler_ = dlsym(library_, "snd_lib_error_set_handler");
    if (setHandler_)
        reinterpret_cast<SetAlsaErrorHandler>(setHandler_)(ignoreAlsaError);
}

AlsaQuiet::~AlsaQuiet() {
    if (setHandler_)
        reinterpret_cast<SetAlsaErrorHandler>(setHandler_)(nullptr); // null: the library's own handler again
    if (library_)
        dlclose(library_);
}

} // namespace sound
