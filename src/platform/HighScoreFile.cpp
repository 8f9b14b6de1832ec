#include "HighScoreFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// Why the last call failed, as the system says it.
std::string lastError() { return std::strerror(errno); }

// One write of the 4 bytes, cut to them, then fsync; closes fd. True when all of it reached
// the disk; else the reason in *reason.
bool writeSyncClose(int fd, const unsigned char bytes[kBytes], std::string* reason) {
    // A full disk may take part of it; the next write then says why it took no more.
    int written = 0;
    while (written < kBytes) {
        const ssize_t n = pwrite(fd, bytes + written, static_cast<size_t>(kBytes - written), written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<int>(n);
    }
    bool ok = written == kBytes && ftruncate(fd, kBytes) == 0 && fsync(fd) == 0;
    if (!ok)
        *reason = lastError();
    if (close(fd) != 0 && ok) {
        *reason = lastError();
        ok = false;
    }
    return ok;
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

// Written to a temporary file of its own beside the real one (mkstemp: two games never share
// it), synced, then renamed over it: a crash at any point leaves either the old score or the
// new, never a torn file, and a reader sees one whole file or the other. mode: the bits to
// keep, or -1 for a new file (the umask decides, as for any file the game makes).
bool replaceThroughTemporary(const std::string& real, const unsigned char bytes[kBytes], int mode,
                             std::string* reason) {
    std::string temporary = real + ".XXXXXX";
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) {
        *reason = lastError();
        return false;
    }
    if (mode < 0) {
        // mkstemp makes 0600; a new file gets what the umask allows, as fopen would give it.
        const mode_t mask = umask(0);
        umask(mask);
        mode = static_cast<int>(0666 & ~mask);
    }
    bool saved = fchmod(fd, static_cast<mode_t>(mode)) == 0;
    if (!saved)
        *reason = lastError();
    saved = writeSyncClose(fd, bytes, reason) && saved;
    if (saved && rename(temporary.c_str(), real.c_str()) != 0) {
        *reason = lastError();
        saved = false;
    }
    if (!saved)
        unlink(temporary.c_str());
    return saved;
}

bool writeInPlace(const std::string& real, const unsigned char bytes[kBytes], std::string* reason) {
    const int fd = open(real.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *reason = lastError();
        return false;
    }
    if (!isRegular(fd)) {
        close(fd);
        *reason = "it is not a regular file";
        return false;
    }
    return writeSyncClose(fd, bytes, reason);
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

HighScoreFile::Saved HighScoreFile::save(int score, std::string* reason) const {
    std::string ignored;
    if (!reason)
        reason = &ignored;
    std::string real;
    if (!resolve(path_, &real)) {
        *reason = "it is a link that leads nowhere";
        return Saved::Refused;
    }
    struct stat st;
    const bool exists = stat(real.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        *reason = lastError();
        return Saved::Failed;
    }
    if (exists) {
        if (!S_ISREG(st.st_mode)) {
            *reason = "it is not a regular file";
            return Saved::Refused;
        }
        // access() lets root write anything: a file with no write bit at all was made
        // read-only on purpose and keeps its value for everyone.
        if (access(real.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            *reason = std::strerror(EACCES);
            return Saved::Refused;
        }
    }
    unsigned char bytes[kBytes];
    encode(score, bytes);
    if (access(folderOf(real).c_str(), W_OK) == 0) {
        const int mode = exists ? static_cast<int>(st.st_mode & 0777) : -1;
        return replaceThroughTemporary(real, bytes, mode, reason) ? Saved::Replaced : Saved::Failed;
    }
    // The folder takes no temporary file, but the file itself may still be rewritten.
    if (!exists) {
        *reason = lastError(); // why the folder refused
        return Saved::Failed;
    }
    return writeInPlace(real, bytes, reason) ? Saved::InPlace : Saved::Failed;
}
