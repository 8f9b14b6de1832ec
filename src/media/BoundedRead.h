#pragma once
// Reading a file of outside bytes through a small buffer, never past a limit, whatever the
// file claims to hold; the media check and the game's archive both read this way.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

struct BoundedRead {
    uint64_t bytes = 0; // read, at most the limit plus one
    uint32_t crc = 0;   // zlib's CRC-32 of those bytes
    std::string error;  // why reading stopped early, or empty
    bool interrupted = false;

    // Files are read through a buffer of this size.
    static constexpr size_t kChunkBytes = 64 * 1024;

    // Reads through readChunk(buffer, size, &error) -> bytes read, 0 at the end, -1 on an
    // error (with the reason in error), never more than limit + 1 bytes in all: one byte
    // more than allowed is enough to say the file is too long. sink(bytes, n) receives what
    // was read; stop() is asked before every chunk and ends the read as interrupted.
    template <class ReadChunk, class Sink, class Stop>
    static BoundedRead run(ReadChunk readChunk, uint64_t limit, Sink sink, Stop stop) {
        BoundedRead got;
        uLong crc = crc32(0L, Z_NULL, 0);
        // Left unfilled: it is only ever read where a read filled it.
        const size_t bufferBytes = static_cast<size_t>(std::min<uint64_t>(kChunkBytes, limit + 1));
        const std::unique_ptr<char[]> buffer(new char[bufferBytes]);
        while (got.bytes <= limit) {
            if (stop()) {
                got.interrupted = true;
                break;
            }
            const uint64_t wanted = std::min<uint64_t>(bufferBytes, limit + 1 - got.bytes);
            const int64_t n = readChunk(buffer.get(), wanted, &got.error);
            if (n <= 0)
                break;
            crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.get()), static_cast<uInt>(n));
            sink(buffer.get(), static_cast<size_t>(n));
            got.bytes += static_cast<uint64_t>(n);
        }
        got.crc = static_cast<uint32_t>(crc);
        return got;
    }
};
