#include "HighScoreFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kBytes = 4;

void encode(int score, unsigned char bytes[kBytes]) {
    const auto value = static_cast<uint32_t>(score);
    for (int i = 0; i < kBytes; ++i)
        bytes[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

int decode(const unsigned char bytes[kBytes]) {
    uint32_t value = 0;
    for (int i = 0; i < kBytes; ++i)
        value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return static_cast<int32_t>(value);
}

bool isRegular(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Reads exactly kBytes, whatever the read sizes; false on a short file or an error.
bool readWhole(int fd, unsigned char bytes[kBytes]) {
    int got = 0;
    while (got < kBytes) {
        const ssize_t n = read(fd, bytes + got, static_cast<size_t>(kBytes - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<int>(n);
    }
    return true;
}

// One write of the 4 bytes, then fsync; closes fd. True when all of it reached the disk.
bool writeSyncClose(int fd, const unsigned char bytes[kBytes]) {
    const bool written = write(fd, bytes, kBytes) == kBytes && fsync(fd) == 0;
    return close(fd) == 0 && written;
}

// The file that path really is: a symlink's target, else path itself. False for a symlink
// that leads nowhere (nothing is created at the end of it) and for an unreadable path.
bool resolve(const std::string& path, std::string* real) {
    struct stat link;
    if (lstat(path.c_str(), &link) != 0) {
        *real = path;
        return errno == ENOENT;
    }
    if (!S_ISLNK(link.st_mode)) {
        *real = path;
        return true;
    }
    char* target = realpath(path.c_str(), nullptr);
    if (!target)
        return false;
    *real = target;
    std::free(target);
    return true;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Written to a temporary file beside the real one, synced, then renamed over it: a crash
// at any point leaves either the old score or the new, never a torn file. mode: the bits
// to keep, or -1 for a new file (the umask decides).
bool replaceThroughTemporary(const std::string& real, const unsigned char bytes[kBytes], int mode) {
    const std::string temporary = real + ".tmp";
    // A symlink or a FIFO left in the temporary's place is never written through.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        0666);
    if (fd < 0)
        return false;
    if (!isRegular(fd)) {
        close(fd);
        return false;
    }
    const bool modeKept = mode < 0 || fchmod(fd, static_cast<mode_t>(mode)) == 0;
    const bool saved = writeSyncClose(fd, bytes) && modeKept && rename(temporary.c_str(), real.c_str()) == 0;
    if (!saved)
        unlink(temporary.c_str());
    return saved;
}

bool writeInPlace(const std::string& real, const unsigned char bytes[kBytes]) {
    const int fd = open(real.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!isRegular(fd)) {
        close(fd);
        return false;
    }
    return writeSyncClose(fd, bytes);
}

} // namespace

int HighScoreFile::load() const {
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    unsigned char bytes[kBytes];
    const bool whole = isRegular(fd) && readWhole(fd, bytes);
    close(fd);
    return whole ? decode(bytes) : 0; // a short file holds no score; later bytes are ignored
}

HighScoreFile::Saved HighScoreFile::save(int score) const {
    std::string real;
    if (!resolve(path_, &real))
        return Saved::Refused;
    struct stat st;
    const bool exists = stat(real.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        return Saved::Failed;
    if (exists) {
        if (!S_ISREG(st.st_mode))
            return Saved::Refused;
        // access() lets root write anything: a file with no write bit at all was made
        // read-only on purpose and keeps its value for everyone.
        if (access(real.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return Saved::Refused;
    }
    unsigned char bytes[kBytes];
    encode(score, bytes);
    if (access(folderOf(real).c_str(), W_OK) == 0) {
        const int mode = exists ? static_cast<int>(st.st_mode & 0777) : -1;
        return replaceThroughTemporary(real, bytes, mode) ? Saved::Replaced : Saved::Failed;
    }
    // The folder takes no temporary file, but the file itself may still be rewritten.
    if (exists && writeInPlace(real, bytes))
        return Saved::InPlace;
    return Saved::Failed;
}
