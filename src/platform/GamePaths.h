#pragma once
// Where the game finds its media and keeps its own files.
//
// An installed game, one whose data folder (../share/gorvane beside the binary) exists, reads
// media.zip and sfx/ from that folder and keeps woo.yay, log.txt and errlog.txt in the
// player's data folder, $XDG_DATA_HOME/gorvane (~/.local/share/gorvane when that is unset),
// wherever it is started: a media.zip that happens to lie in the working folder is not its
// own. Only a game without a data folder (the build tree, ./play.sh) uses the working folder
// for everything. The game keeps its own relative paths ("media.zip", "sfx/...", "woo.yay"):
// enter() makes them point to the right places.
#include <string>

class GamePaths {
public:
    // hasDataDir: the installed data folder dataDir exists. xdgDataHome and home: the
    // environment's values, null when unset; a relative or empty XDG_DATA_HOME counts as unset.
    static GamePaths choose(bool hasDataDir, const std::string& dataDir, const char* xdgDataHome,
                            const char* home);
    // The same from this process: its current directory, binary and environment.
    static GamePaths forThisProcess();
    // The data folder of a binary, found by the relative path from the binary's folder
    // (e.g. "../share/gorvane"), so an install works under any prefix. Lexically normal.
    static std::string dataDirBeside(const std::string& binary, const std::string& relative);

    // True when the media come from the data folder and the player's files from userDir().
    bool installed() const { return installed_; }
    const std::string& dataDir() const { return dataDir_; }
    // The player's folder, absolute; empty when not installed or when no home is known.
    const std::string& userDir() const { return userDir_; }
    // Where the game's own file of that name goes: the name itself when not installed.
    std::string userFile(const std::string& name) const;
    // The folder the player's files go to, for messages.
    std::string userDirForMessages() const;
    // The lock file that keeps a second game out of the player's folder.
    std::string lockFile() const { return userFile("gorvane.lock"); }

    // Installed: creates the player's folder (mode 0700, missing parents too) and makes the
    // data folder the current directory. False with the reason in *error. Not installed:
    // does nothing.
    bool enter(std::string* error) const;

private:
    bool installed_ = false;
    std::string dataDir_;
    std::string userDir_;
};
