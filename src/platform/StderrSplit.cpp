#include "StderrSplit.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/types.h>

namespace {

// How the game's lines begin: its name, the sound layer's, and a class's own diagnostics.
const char* const kGamePrefixes[] = {"Gorvane", "Sound: ", "AttributeBarManager::"};

struct Split {
    FILE* errlog;
    FILE* log;
    std::string pending; // the start of a line not yet ended
};

void passOn(Split& split, const char* line, size_t length) {
    FILE* to = StderrSplit::isGameLine(line, length) ? split.errlog : split.log;
    std::fwrite(line, 1, length, to);
    std::fflush(to);
}

// Called by stdio with the stream locked, so one writer at a time.
ssize_t writeSplit(void* cookie, const char* bytes, size_t size) {
    auto& split = *static_cast<Split*>(cookie);
    split.pending.append(bytes, size);
    size_t start = 0;
    for (size_t end = split.pending.find('\n'); end != std::string::npos; end = split.pending.find('\n', start)) {
        passOn(split, split.pending.data() + start, end + 1 - start);
        start = end + 1;
    }
    split.pending.erase(0, start);
    return static_cast<ssize_t>(size);
}

int closeSplit(void* cookie) {
    auto* split = static_cast<Split*>(cookie);
    if (!split->pending.empty())
        passOn(*split, split->pending.data(), split->pending.size());
    split->pending.clear();
    return 0;
}

} // namespace

bool StderrSplit::isGameLine(const char* line, std::size_t length) {
    for (const char* prefix : kGamePrefixes) {
        const size_t prefixLength = std::strlen(prefix);
        if (length >= prefixLength && std::memcmp(line, prefix, prefixLength) == 0)
            return true;
    }
    return false;
}

bool StderrSplit::install() {
    // Lives as long as the process, as the stream does: nothing closes stderr at exit.
    static Split split;
    split = Split{stderr, stdout, {}};
    cookie_io_functions_t functions = {};
    functions.write = writeSplit;
    functions.close = closeSplit;
    FILE* stream = fopencookie(&split, "w", functions);
    if (!stream)
        return false;
    std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
    // glibc's stderr is a plain variable, there to be set; every library reads it at each use.
    stderr = stream;
    return true;
}
