/*
 * Walks the tail of a file byte by byte for end-record signatures and decodes the little-endian
 * fields behind each. The offset helpers turn the file's length into positions in the file; scan()
 * subtracts the window's start from them to index its buffer, which must begin exactly there.
 */
#include "EndRecordScan.h"

#include <algorithm>
#include <cstring>

namespace {

const char kEndSignature[] = "PK\x05\x06";
const char kZip64LocatorSignature[] = "PK\x06\x07";

uint32_t u16(const unsigned char* at) { return static_cast<uint32_t>(at[0] | at[1] << 8); }
uint32_t u32(const unsigned char* at) { return u16(at) | u16(at + 2) << 16; }

} // namespace

// The min keeps the unsigned subtraction from wrapping: 100 bytes give 0, 70,000 bytes give 4,422.
uint64_t EndRecordScan::windowStart(uint64_t fileBytes) { return fileBytes - std::min(fileBytes, kWindowBytes); }

uint64_t EndRecordScan::firstCandidate(uint64_t fileBytes) {
    return fileBytes >= kWindowBytes ? windowStart(fileBytes) + kZip64LocatorBytes : 0;
}

std::vector<EndRecordScan::Candidate> EndRecordScan::scan(const unsigned char* window, uint64_t fileBytes) {
    std::vector<Candidate> found;
    // Without this, lastCandidate() would wrap to a huge offset and the loop would run past the
    // window.
    if (fileBytes < kEndRecordBytes)
        return found;
    const uint64_t start = windowStart(fileBytes);
    for (uint64_t offset = firstCandidate(fileBytes); offset <= lastCandidate(fileBytes); ++offset) {
        const unsigned char* record = window + (offset - start);
        if (std::memcmp(record, kEndSignature, 4) != 0)
            continue;
        Candidate candidate;
        candidate.offset = offset;
        // The distance is tested first, so the look back never leaves the buffer.
        candidate.zip64Locator = offset - start >= kZip64LocatorBytes &&
                                 std::memcmp(record - kZip64LocatorBytes, kZip64LocatorSignature, 4) == 0;
        candidate.members = u16(record + 10);
        candidate.directoryBytes = u32(record + 12);
        candidate.directoryOffset = u32(record + 16);
        candidate.endRecord = u32(record + 4) == 0 && u16(record + 8) == candidate.members &&
                              uint64_t(candidate.directoryOffset) + candidate.directoryBytes <= offset;
        found.push_back(candidate);
    }
    return found;
}
