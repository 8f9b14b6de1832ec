#pragma once
// Damaged copies of a zip archive as a disk, a download or a careless hand leaves them, for
// the media tests and the media-check bench. Each takes and gives the archive's whole bytes;
// randomness is rand() seeded by the caller's seed, drawn in the order stated.
#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

// The member whose central record comes at that place (0 = first); empty when there is none.
std::string memberName(const std::string& zip, size_t place);
// Number of members the central directory lists.
size_t memberCount(const std::string& zip);

// 26 bytes after the local header signature of one member overwritten: srand(seed), the
// member is rand() % members, then one rand() % 256 per byte.
std::string garbledLocalHeader(const std::string& zip, unsigned seed);
// The first `length` bytes.
std::string truncated(const std::string& zip, size_t length);
// A local header signature and then `bytes` bytes: srand(seed), one rand() % 256 per byte.
std::string randomAfterSignature(size_t bytes, unsigned seed);
// Both headers of the member claim `size` bytes once inflated (the data stays as it was).
std::string withClaimedSize(const std::string& zip, const std::string& member, uint32_t size);
// A manifest's text with the line of `name` replaced by `line` (removed when line is empty).
std::string withManifestLine(const std::string& text, const std::string& name, const std::string& line);
// An archive of `count` empty stored members, written fast (no compression, no library).
// The end record's 16-bit count wraps past 65,535, as a careless writer's does.
std::string emptyMembers(size_t count);

// Ways two zip parsers can be made to disagree; each keeps the archive as libzip reads it
// consistent (offsets moved to match) unless said otherwise.
// Where the member's local header starts; npos when the directory does not list it.
size_t localHeader(const std::string& zip, const std::string& member);
// `bytes` inserted at `at`, with every offset past it (the directory's local header offsets,
// the end record's directory offset) moved to match.
std::string insertedAt(const std::string& zip, size_t at, const std::string& bytes);
// A local header the directory does not list, just before the directory, for a member
// called `name` whose data are `deflated` (raw deflate) and which claims `claimedSize`
// bytes once inflated.
std::string withUnlistedLocalHeader(const std::string& zip, const std::string& name, const std::string& deflated,
                                    uint32_t claimedSize);
// `bytes` zero bytes just before the member's local header.
std::string withGapBefore(const std::string& zip, const std::string& member, size_t bytes);
// The member's local header only changed: flags ORed in, the method replaced (when >= 0),
// `extra` added to its extra field.
std::string withLocalHeader(const std::string& zip, const std::string& member, uint32_t flags, int method,
                            const std::string& extra);
// A WinZip-AES extra field (AES-256 over deflate), as an encrypting writer puts it.
std::string winZipAesField();
// `extra` more end records after the real one, each in the comment of the one before and
// pointing at the archive's directory, so that every one is a valid candidate.
std::string withEndRecords(const std::string& zip, size_t extra);
// Raw deflate data of `bytes` zero bytes (about a thousandth of that).
std::string deflatedZeros(size_t bytes);

// The tail of an archive, where libzip looks for its end record. `directoryTail` appended to
// the comment of the directory's last member, so that it ends the directory right before the
// end record, and `comment` as the archive's comment after the end record; the archive stays
// consistent. With a zip64 locator as the directory's tail, the locator is hidden 20 bytes
// before the end record; an end record of its own there lies comment.size() + 44 bytes from
// the archive's end.
std::string withTail(const std::string& zip, const std::string& directoryTail, const std::string& comment);
// A zip64 locator (20 bytes) pointing at a zip64 end record at that offset.
std::string zip64Locator(uint64_t endRecordOffset);
// A zip64 end record (56 bytes) claiming a directory of that many members and bytes at that
// offset.
std::string zip64EndRecord(uint64_t members, uint64_t directoryBytes, uint64_t directoryOffset);
// An end record (22 bytes, no comment) for an empty directory at offset 0: its fields pass
// any reader's first look.
std::string emptyEndRecord();

// Entries heavier than any real one, which cost a reader that copies and compares what each
// entry carries time and memory before it reads a member.
struct EntryLoad {
    size_t extraFields = 0;  // empty extra fields with distinct ids in both headers (4 bytes each)
    size_t commentBytes = 0; // a comment in the directory entry
};
// The archive rebuilt with every member carrying `load`, and `added` empty stored members
// after them, each with a distinct name of `nameBytes` bytes (at least 8) carrying it too.
// The archive stays consistent.
std::string loaded(const std::string& zip, EntryLoad load, size_t added = 0, size_t nameBytes = 8);
// The most extra fields one header can carry (65,532 bytes of them).
constexpr size_t kMostExtraFields = 16383;

// Archives of gigabytes on about a megabyte of disk (sparse files), each holding a zip64 end
// record that claims a directory of nearly the whole file, that is one member for every 46
// bytes: a reader that believes it allocates for millions of members before it reads one.
// The small archive's members come first, then a hole, then its directory and end record.
enum class Zip64Trap {
    HiddenLocator,  // the locator just before the end record, behind a 65,535-byte comment
    EarlyEndRecord, // a second end record, with the locator before it, 65,558 bytes from the end
    Zip64Claim,     // a plain zip64 archive: locator before the end record, no comment
};
// Writes the archive of `fileBytes` bytes at path; false when it cannot.
bool writeZip64Trap(const std::string& path, const std::string& zip, uint64_t fileBytes, Zip64Trap trap);

} // namespace testsupport
