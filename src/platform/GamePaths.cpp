/*
 * Decides whether the game runs as an installed copy or out of the working folder, and readies the
 * folders for the first case. forThisProcess() gathers the binary's location and the environment
 * and hands them to choose(), which decides from its arguments alone. The disk and the current
 * directory change only in enter(), which has to succeed before relative media names resolve in
 * the data folder.
 */
#include "GamePaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr mode_t kUserDirMode = 0700; // the player's own files: nobody else reads them
const char* const kGameFolder = "gorvane";

bool isAbsolute(const char* path) { return path && path[0] == '/'; }

std::string withoutTrailingSlashes(std::string path) {
    // The size test keeps a lone "/" from becoming empty: "/data//" gives "/data", "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Makes the folder and its missing parents, each with the given mode. An existing folder is
// left as it is.
bool makeFolders(const std::string& path, mode_t mode, std::string* error) {
    // The search starts at 1 to skip the root slash, so no part is empty: "/a/b" makes "/a", then
    // "/a/b", where slash is npos and substr takes the whole path.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), mode) == 0) {
            // mkdir's mode passes through the umask; the mode asked for is the mode wanted.
            chmod(part.c_str(), mode);
        } else if (errno != EEXIST) {
            *error = "cannot create the folder " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos)
            break;
    }
    // mkdir also reports EEXIST for a plain file, so the final path is checked here; stat follows
    // links, so a link to a folder passes.
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = "cannot use " + path + " as a folder: it is in the way as something else";
        return false;
    }
    return true;
}

} // namespace

GamePaths GamePaths::choose(bool hasDataDir, const std::string& dataDir, const char* xdgDataHome,
                            const char* home) {
    GamePaths paths;
    if (!hasDataDir)
        return paths;
    paths.installed_ = true;
    paths.dataDir_ = dataDir;
    // The XDG rule: a relative path in XDG_DATA_HOME is invalid and ignored.
    if (isAbsolute(xdgDataHome))
        paths.userDir_ = withoutTrailingSlashes(xdgDataHome) + "/" + kGameFolder;
    else if (isAbsolute(home))
        paths.userDir_ = withoutTrailingSlashes(home) + "/.local/share/" + kGameFolder;
    // With neither variable absolute, userDir_ stays empty although installed_ is true; enter()
    // reports that as an error.
    return paths;
}

GamePaths GamePaths::forThisProcess() {
    std::error_code error;
    const fs::path binary = fs::read_symlink("/proc/self/exe", error);
    const std::string dataDir = error ? std::string() : dataDirBeside(binary.string(), GORVANE_DATA_FROM_BINARY);
    const bool hasDataDir = !dataDir.empty() && fs::is_directory(dataDir, error);
    return choose(hasDataDir, dataDir, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::string GamePaths::dataDirBeside(const std::string& binary, const std::string& relative) {
    // Worked on the text alone, without the disk: "/opt/bin/game" with "../share/gorvane" gives
    // "/opt/share/gorvane".
    return (fs::path(binary).parent_path() / relative).lexically_normal().string();
}

std::string GamePaths::userFile(const std::string& name) const {
    return installed_ ? userDir_ + "/" + name : name;
}

std::string GamePaths::userDirForMessages() const { return installed_ ? userDir_ : "the current directory"; }

bool GamePaths::enter(std::string* error) const {
    if (!installed_)
        return true;
    // The media first: a broken install creates nothing.
    std::error_code ignored;
    if (dataDir_.empty() || !fs::exists(dataDir_ + "/media.zip", ignored)) {
        *error = "no media.zip in the data folder " + (dataDir_.empty() ? std::string("(none found)") : dataDir_) +
                 ": install the game again";
        return false;
    }
    if (userDir_.empty()) {
        *error = "no folder for the high score and logs: set HOME or XDG_DATA_HOME to an absolute path";
        return false;
    }
    if (!makeFolders(userDir_, kUserDirMode, error))
        return false;
    // Comes last, so a failure in any earlier step leaves the current directory unchanged.
    // userDir_ is absolute, so paths from userFile() still hold after the move.
    if (chdir(dataDir_.c_str()) != 0) {
        *error = "cannot enter the data folder " + dataDir_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
