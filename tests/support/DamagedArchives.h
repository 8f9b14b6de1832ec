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
std::string emptyMembers(size_t count);

} // namespace testsupport
