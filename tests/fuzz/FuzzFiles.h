#pragma once
// A file the fuzz targets write each input into, by a path the code under test opens as any
// other: an anonymous memory file, reached through /proc/self/fd.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

class FuzzFile {
public:
    explicit FuzzFile(const char* name) : fd_(memfd_create(name, MFD_CLOEXEC)) {
        if (fd_ < 0)
            std::abort();
    }
    // The file now holds exactly these bytes; gives its path.
    std::string hold(const uint8_t* data, size_t size) const {
        if (ftruncate(fd_, 0) != 0 || (size > 0 && pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)))
            std::abort();
        return "/proc/self/fd/" + std::to_string(fd_);
    }

private:
    int fd_;
};
