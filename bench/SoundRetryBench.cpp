// What the sound engine costs while no sound server answers: the engine opened where there is
// none, left trying with its back-off, and the process's CPU time (its threads and the ones
// SDL starts and ends at each try) read over a while; its threads and file descriptors
// counted before and after, which the tries must not add to. See bench/README.md.
#include "sound/SdlSoundEngine.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

double cpuSeconds() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int entries(const char* folder) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++n;
    }
    return n;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    // No server anywhere: a runtime folder of our own, empty, and a server address nobody holds.
    char pattern[] = "/tmp/gorvane-noserver-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    setenv("XDG_RUNTIME_DIR", pattern, 1);
    setenv("PULSE_SERVER", (std::string("unix:") + pattern + "/pulse/native").c_str(), 1);
    std::printf("%-24s %10s %8s %8s %12s\n", "SDL_AUDIODRIVER", "CPU s/s", "threads", "fds", "first try");
    for (const char* driver : {"", "pulseaudio", "pipewire", "alsa"}) {
        if (*driver)
            setenv("SDL_AUDIODRIVER", driver, 1);
        else
            unsetenv("SDL_AUDIODRIVER");
        const int threadsBefore = entries("/proc/self/task"), fdsBefore = entries("/proc/self/fd");
        std::string error;
        sound::SdlSoundEngine* engine = sound::SdlSoundEngine::open(&error);
        // The back-off reaches its longest wait within 4 s; the reading starts after it.
        std::this_thread::sleep_for(std::chrono::seconds(4));
        const double cpuBefore = cpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double cpu = cpuSeconds() - cpuBefore;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        const int threads = entries("/proc/self/task"), fds = entries("/proc/self/fd");
        engine->drop();
        std::printf("%-24s %10.5f %3d->%-3d %3d->%-3d %s\n", *driver ? driver : "(SDL's own order)", cpu / wall,
                    threadsBefore, threads, fdsBefore, fds, error.empty() ? "opened" : "failed");
        std::fflush(stdout);
    }
    fs::remove_all(pattern);
    return 0;
}
