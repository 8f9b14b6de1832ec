#pragma once
// The one line a game that cannot go on leaves for the player: on the terminal it was
// started from and, once the logs are open, in errlog.txt. Also the last net under start-up
// and play: an exception that escapes becomes such a line and exit status 1, not an abort.
#include <functional>
#include <string>

class ErrorReport {
public:
    ErrorReport();  // keeps the terminal (stderr as it is now) before the logs take it over
    ~ErrorReport();
    ErrorReport(const ErrorReport&) = delete;
    ErrorReport& operator=(const ErrorReport&) = delete;

    // stdout is log.txt and stderr errlog.txt now: lines go there too. From here on
    // errlog.txt keeps the game's own lines, and the libraries' go to log.txt (StderrSplit).
    void logsOpened();

    // The line as it is, to both places.
    void line(const std::string& text);
    // "Gorvane: <message>" to both places, then exit status 1.
    [[noreturn]] void fail(const std::string& message);
    // The line as it is, then exit status 1.
    [[noreturn]] void failWithLine(const std::string& text);
    // As fail(), but runs no exit handlers: for a library that cannot go on (the X display
    // is gone), whose own handlers would only trip over it again.
    [[noreturn]] void failAtOnce(const std::string& message);

    // Runs body and gives its status; an exception escaping it ends the program through fail().
    int guard(const std::function<int()>& body);

private:
    int terminal_ = -1;
    bool logsOpen_ = false;
};
