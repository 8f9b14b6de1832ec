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
    // While on, a quit signal ends the process at once with status 0. For start-up and the
    // exit after the main loop, which have nothing to save and whose engine, window-system and
    // sound set-up and tear-down cannot poll the flag.
    static void endAtOnce(bool atOnce) { endAtOnce_ = atOnce ? 1 : 0; }

private:
    static void onSignal(int);
    static volatile std::sig_atomic_t requested_;
    static volatile std::sig_atomic_t endAtOnce_;
};
