#include "QuitSignals.h"

#include <signal.h>

#include <initializer_list>

volatile std::sig_atomic_t QuitSignals::requested_ = 0;

void QuitSignals::onSignal(int) { requested_ = 1; } // nothing that is not async-signal-safe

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
