#pragma once
// The tail of a zip archive, searched for end records exactly where and as libzip 1.7.3
// searches it when it opens an archive (zip_open.c, _zip_find_central_dir): it reads the last
// kWindowBytes of the file, tries every "PK\5\6" from the first candidate offset to the last
// place an end record fits, and for each one looks for a zip64 locator kZip64LocatorBytes
// before it. Whatever libzip might act on in the tail is in candidates(), so nothing it finds
// there is unseen here.
#include <cstdint>
#include <vector>

class EndRecordScan {
public:
    static constexpr uint64_t kEndRecordBytes = 22;
    static constexpr uint64_t kZip64LocatorBytes = 20;
    // libzip's room for a comment (MAXCOMLEN): one byte more than an end record can give.
    static constexpr uint64_t kCommentRoom = 65536;
    // What libzip reads of the tail (CDBUFSIZE): 65,578 bytes.
    static constexpr uint64_t kWindowBytes = kCommentRoom + kEndRecordBytes + kZip64LocatorBytes;

    // Where the window starts in a file of that many bytes: the whole file when it is
    // shorter than the window.
    static uint64_t windowStart(uint64_t fileBytes);
    // The first offset libzip tries: in a full window it leaves room for a locator before it
    // (fileBytes - 65,558); in a shorter file it starts at 0.
    static uint64_t firstCandidate(uint64_t fileBytes);
    // The last offset libzip tries: a whole end record still fits after it.
    static uint64_t lastCandidate(uint64_t fileBytes) { return fileBytes - kEndRecordBytes; }

    // A "PK\5\6" at a candidate offset.
    struct Candidate {
        uint64_t offset = 0; // in the file
        // A zip64 locator signature kZip64LocatorBytes before it, inside the window: libzip
        // then reads the zip64 end record the locator points at, and allocates for the
        // directory that record claims before reading any of it.
        bool zip64Locator = false;
        // Its fields pass libzip's first look (both disk numbers 0, the two member counts
        // equal, a directory that ends no later than the record): libzip allocates for its
        // members, then reads its directory when its comment reaches the file's end. A
        // signature that merely occurs in a comment fails this and costs libzip nothing.
        bool endRecord = false;
        uint32_t members = 0;         // as the record claims them (16 bits)
        uint32_t directoryBytes = 0;
        uint32_t directoryOffset = 0;
    };

    // Every candidate in the window of a file of fileBytes bytes, in file order; `window`
    // holds the file's bytes from windowStart(fileBytes) to its end. None when the file is
    // too short to hold an end record.
    static std::vector<Candidate> scan(const unsigned char* window, uint64_t fileBytes);
};
