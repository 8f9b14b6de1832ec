/*
 * Makes a uniquely named folder, enters it and then removes its name, reporting the first step
 * that fails.
 */
#include "BareWorkingFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

bool BareWorkingFolder::enter(std::string* error) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    const std::string pattern = base + "/gorvane-bare-XXXXXX";
    // mkdtemp writes the name it chose over the X's, so it needs a writable copy ending in a null.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (!mkdtemp(path.data())) {
        *error = "cannot make a folder in " + base + ": " + std::strerror(errno);
        return false;
    }
    const bool entered = chdir(path.data()) == 0;
    // Kept now, since rmdir may change errno before the message is built.
    const int enterError = errno;
    // Removed either way; the working folder, when entered, lives on without a name.
    rmdir(path.data());
    if (!entered) {
        *error = "cannot enter a folder in " + base + ": " + std::strerror(enterError);
        return false;
    }
    return true;
}
