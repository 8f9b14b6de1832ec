#include "QuitSignals.h"

#include <signal.h>
#include <unistd.h>

#include <initializer_list>

volatile std::sig_atomic_t QuitSignals::requested_ = 0;
volatile std::sig_atomic_t QuitSignals::endAtOnce_ = 0;

// Nothing that is not async-signal-safe.
void QuitSignals::onSignal(int) {
    requested_ = 1;
    if (endAtOnce_)
        _exit(0);
}

bool QuitSignals::install() {
    struct sigaction action = {};
    action.sa_handler = &QuitSignals::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // the engine's and the X library's calls go on undisturbed
    bool installed = true;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        installed = sigaction(signal, &action, nullptr) == 0 && installed;
    return installed;
}
