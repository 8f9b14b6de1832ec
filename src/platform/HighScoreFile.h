#pragma once
#include <string>
#include <utility>

// The high-score file: exactly 4 bytes, a little-endian signed 32-bit integer. Only a regular
// file (a symlink is followed) is read or written; anything else in its place, such as a FIFO
// or a device, reads as 0 and is never written. Nothing here blocks on a special file.
class HighScoreFile {
public:
    explicit HighScoreFile(std::string path) : path_(std::move(path)) {}

    // The stored score; 0 when the file is missing, shorter than 4 bytes or not a regular file.
    int load() const;

    // How the last save went, for the log and for tests.
    enum class Saved {
        Replaced,  // through a temporary file of its own beside the real file, renamed over it
        InPlace,   // rewritten in place and cut to 4 bytes: its folder takes no new files
        Refused,   // not a regular file, or read-only: left as it is
        Failed,    // the write itself went wrong; the old score is still whole
    };
    // Stores the score, crash-safe where the folder allows it; keeps the file's permission bits.
    // Anything but Replaced or InPlace leaves the old score whole and, when reason is given,
    // puts there why ("No space left on device").
    Saved save(int score, std::string* reason = nullptr) const;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};
