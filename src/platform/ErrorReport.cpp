/*
 * Sends a line to the terminal and the open log, and ends the process after a fatal one. The
 * constructor duplicates stderr's descriptor, so the terminal stays reachable once stderr is
 * redirected; both ways of ending go through line().
 */
#include "ErrorReport.h"

#include "StderrSplit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

// dup gives -1 when stderr is closed; line() and the destructor then skip the terminal.
ErrorReport::ErrorReport() : terminal_(dup(fileno(stderr))) {}

ErrorReport::~ErrorReport() {
    if (terminal_ >= 0)
        close(terminal_);
}

void ErrorReport::logsOpened() {
    logsOpen_ = true;
    StderrSplit::install(); // without it, the libraries' lines stay beside the game's
}

void ErrorReport::line(const std::string& text) {
    // Until the logs are open stderr is still the terminal, and the line would show twice.
    if (logsOpen_) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }
    if (terminal_ >= 0)
        dprintf(terminal_, "%s\n", text.c_str());
}

void ErrorReport::fail(const std::string& message) { failWithLine("Gorvane: " + message); }

void ErrorReport::failWithLine(const std::string& text) {
    line(text);
    std::exit(1);
}

void ErrorReport::failAtOnce(const std::string& message) {
    line("Gorvane: " + message);
    std::fflush(stdout); // log.txt keeps what the game wrote so far
    _exit(1);
}

int ErrorReport::guard(const std::function<int()>& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, which would otherwise take it.
        fail("out of memory; close other programs and start it again.");
    } catch (const std::exception& error) {
        fail(std::string("stopped by an unexpected error: ") + error.what() + ".");
    } catch (...) {
        fail("stopped by an unexpected error.");
    }
}
