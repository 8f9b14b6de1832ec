/*
 * Writes a block of memory to a file and reports success only if opening, writing and closing all
 * worked.
 */
#include "FileWriting.h"

#include <cstdio>

bool writeWholeFile(const std::string& path, const void* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "mediagen: cannot write %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    // Closing flushes buffered bytes and can fail even after a full fwrite, so its result counts
    // too.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        std::fprintf(stderr, "mediagen: writing %s failed\n", path.c_str());
    return written && closed;
}
