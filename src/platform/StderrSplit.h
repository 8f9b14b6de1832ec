#pragma once
// Keeps errlog.txt for the game's own words. The libraries the game loads (the sound server's
// client, ALSA, SDL) write their own complaints to stderr too, through the same stream as the
// game; once split, stderr is a stream that passes each whole line on by its start: the game's
// lines (they begin with one of its names) to errlog.txt as before, any other line to log.txt,
// where it is kept as it came. Lines are passed on as they end, on the writer's thread, so a
// line written just before a crash is not lost.

#include <cstddef>

class StderrSplit {
public:
    // stderr is errlog.txt and stdout log.txt now. False, stderr left as it is, when the
    // stream cannot be made.
    static bool install();
    // Whether the line is one of the game's own.
    static bool isGameLine(const char* line, std::size_t length);
};
