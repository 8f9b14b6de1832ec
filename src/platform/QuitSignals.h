#pragma once
#include <csignal>

// SIGINT, SIGTERM and SIGHUP ask the game to end the way closing its window does: the
// handler only raises a flag, and the main loop ends at its next pass.
class QuitSignals {
public:
    // Installs the handler for the three signals; false when the system refuses one.
    static bool install();
    // True once one of them has arrived.
    static bool requested() { return requested_ != 0; }
    // Forgets an earlier request (for tests).
    static void reset() { requested_ = 0; }

private:
    static void onSignal(int);
    static volatile std::sig_atomic_t requested_;
};
