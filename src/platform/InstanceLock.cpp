#include "InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The process id the holder wrote into the lock file, for the message; 0 when unknown.
long holderOf(int fd) {
    char text[32] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    return n > 0 ? std::strtol(text, nullptr, 10) : 0;
}

} // namespace

InstanceLock::InstanceLock(std::string path, std::string folderForMessages)
    : path_(std::move(path)), folder_(std::move(folderForMessages)) {}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0)
        close(fd_);
}

bool InstanceLock::acquire() {
    // O_NOFOLLOW: a symlink planted in the folder is not followed into a file elsewhere.
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    // A read-only folder that already holds the lock file still locks through reading.
    if (fd_ < 0 && (errno == EACCES || errno == EROFS))
        fd_ = open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        problem_ = "Gorvane: cannot open the lock file " + path_ + ": " + std::strerror(errno) + ".";
        return false;
    }
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const int error = errno;
        if (error == EWOULDBLOCK) {
            const long holder = holderOf(fd_);
            problem_ = "Gorvane is already running in " + folder_ +
                       (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
                       ": one game at a time there; close it first.";
        } else {
            problem_ = "Gorvane: cannot lock " + path_ + ": " + std::strerror(error) + ".";
        }
        close(fd_);
        fd_ = -1;
        return false;
    }
    // Who holds it, for a second start's message; best effort.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd_, 0) == 0)
        (void)!pwrite(fd_, pid.data(), pid.size(), 0);
    return true;
}
