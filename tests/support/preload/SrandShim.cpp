// Preloaded into the game by tests (LD_PRELOAD): appends every seed given to srand to the
// file named by GORVANE_SRAND_LOG, one per line, then seeds the C library as asked.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

extern "C" void srand(unsigned seed) noexcept {
    if (const char* log = std::getenv("GORVANE_SRAND_LOG")) {
        if (std::FILE* file = std::fopen(log, "a")) {
            std::fprintf(file, "%u\n", seed);
            std::fclose(file);
        }
    }
    using Srand = void (*)(unsigned);
    static const auto real = reinterpret_cast<Srand>(dlsym(RTLD_NEXT, "srand"));
    if (real)
        real(seed);
}
