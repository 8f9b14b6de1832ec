/*
 * Builds zip archives that are damaged, oversized or oddly laid out, as byte strings and, for one
 * huge kind, as a file on disk. Small helpers read and write little-endian fields at fixed
 * offsets; lookups start at the end record, walk the central directory and follow its offsets to
 * the local headers. The functions change a copy and keep the fields they don't mean to falsify in
 * step with the moved bytes. An input archive must be well formed and have its end record as its
 * last 22 bytes, so a result given an archive comment can't be fed back in.
 */
#include "DamagedArchives.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

namespace testsupport {

namespace {

constexpr size_t kEndRecordBytes = 22;   // without a comment, as every archive here has
constexpr size_t kCentralHeaderBytes = 46;
constexpr size_t kLocalHeaderBytes = 30;

// The casts to unsigned char matter where char is signed: a byte of 0xFF would otherwise widen to
// -1 and spoil the high bits. Bytes 34 12 read as 0x1234.
uint32_t u16(const std::string& b, size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
uint32_t u32(const std::string& b, size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }
// Bits above the low 16 are dropped without notice, so callers keep lengths within 65535 or mask
// on purpose.
void put16(std::string& b, size_t at, uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
void put64(std::string& b, size_t at, uint64_t v) {
    put32(b, at, static_cast<uint32_t>(v));
    put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

// Where the central record of the member at that place starts; npos when there is none.
size_t centralRecord(const std::string& zip, size_t place) {
    // Checked first because the subtraction below would wrap round to a huge offset for a shorter
    // string.
    if (zip.size() < kEndRecordBytes)
        return std::string::npos;
    const size_t end = zip.size() - kEndRecordBytes;
    if (place >= u16(zip, end + 10))
        return std::string::npos;
    // Records vary in length, so the only way to one is through those before it. Offsets 28, 30
    // and 32 hold the lengths of name, extra field and comment: after a record with a 5-byte name
    // and neither of the others, the next starts 51 bytes on.
    size_t at = u32(zip, end + 16);
    for (size_t i = 0; i < place; ++i)
        at += kCentralHeaderBytes + u16(zip, at + 28) + u16(zip, at + 30) + u16(zip, at + 32);
    return at;
}

} // namespace

// The count is what the end record claims, not a count of headers found; a string too short to
// hold an end record has 0 members.
size_t memberCount(const std::string& zip) {
    return zip.size() < kEndRecordBytes ? 0 : u16(zip, zip.size() - kEndRecordBytes + 10);
}

// Takes the name from the central record, so a garbled local header doesn't affect it. A place
// past the last member gives an empty name.
std::string memberName(const std::string& zip, size_t place) {
    const size_t at = centralRecord(zip, place);
    return at == std::string::npos ? "" : zip.substr(at + kCentralHeaderBytes, u16(zip, at + 28));
}

// Needs at least one member, as the draw is a remainder by the member count. The same seed gives
// the same damage with a given C library, since it sets the generator for both the choice of
// member and the bytes.
std::string garbledLocalHeader(const std::string& zip, unsigned seed) {
    std::srand(seed);
    const size_t member = static_cast<size_t>(std::rand()) % memberCount(zip);
    std::string bytes = zip;
    const size_t local = u32(zip, centralRecord(zip, member) + 42);
    // Covers bytes 4 to 29 of the 30-byte header: the signature before them, the name and data
    // after them and the central directory stay as they were.
    for (size_t i = 0; i < 26; ++i)
        bytes[local + 4 + i] = static_cast<char>(std::rand() % 256);
    return bytes;
}

std::string truncated(const std::string& zip, size_t length) { return zip.substr(0, length); }

std::string randomAfterSignature(size_t bytes, unsigned seed) {
    std::srand(seed);
    std::string result("PK\x03\x04", 4);
    result.reserve(4 + bytes);
    for (size_t i = 0; i < bytes; ++i)
        result += static_cast<char>(std::rand() % 256);
    return result;
}

// Falsifies the uncompressed size in both the central record (offset 24) and the local header
// (offset 22), so the two agree with each other but not with the data. Every member of that name
// is changed; with none, the copy is returned unaltered.
std::string withClaimedSize(const std::string& zip, const std::string& member, uint32_t size) {
    std::string bytes = zip;
    for (size_t place = 0; place < memberCount(zip); ++place) {
        if (memberName(zip, place) != member)
            continue;
        const size_t central = centralRecord(zip, place);
        put32(bytes, central + 24, size);
        put32(bytes, u32(zip, central + 42) + 22, size);
    }
    return bytes;
}

std::string withManifestLine(const std::string& text, const std::string& name, const std::string& line) {
    // The search wants a newline before the name, so that a name ending in the same letters
    // doesn't match. When nothing matches, npos + 1 wraps to 0 and the first line is the one
    // replaced. The line replaced must end in a newline; an empty replacement removes it
    // altogether.
    const size_t at = text.find("\n" + name + " ") + 1;
    return text.substr(0, at) + (line.empty() ? "" : line + "\n") + text.substr(text.find('\n', at) + 1);
}

// Members are named m0, m1 and so on, stored with no data, so each costs only its two headers and
// its name twice.
std::string emptyMembers(size_t count) {
    std::string locals, central;
    for (size_t i = 0; i < count; ++i) {
        const std::string name = "m" + std::to_string(i);
        std::string local(kLocalHeaderBytes, '\0');
        std::memcpy(&local[0], "PK\x03\x04", 4);
        put16(local, 4, 20);
        put16(local, 26, static_cast<uint32_t>(name.size()));
        std::string record(kCentralHeaderBytes, '\0');
        std::memcpy(&record[0], "PK\x01\x02", 4);
        put16(record, 4, 20);
        put16(record, 6, 20);
        put16(record, 28, static_cast<uint32_t>(name.size()));
        // The offset is taken before this member's header is appended, when the length of locals
        // is exactly where that header will start.
        put32(record, 42, static_cast<uint32_t>(locals.size()));
        locals += local + name;
        central += record + name;
    }
    std::string end(kEndRecordBytes, '\0');
    std::memcpy(&end[0], "PK\x05\x06", 4);
    // The field has 16 bits, so the count wraps: 65536 members are recorded as 0 and 65537 as 1,
    // though all their records are there.
    put16(end, 8, static_cast<uint32_t>(count & 0xFFFF));
    put16(end, 10, static_cast<uint32_t>(count & 0xFFFF));
    put32(end, 12, static_cast<uint32_t>(central.size()));
    put32(end, 16, static_cast<uint32_t>(locals.size()));
    return locals + central + end;
}

// Gives the first member of that name in directory order, or npos when there is none.
size_t localHeader(const std::string& zip, const std::string& member) {
    for (size_t place = 0; place < memberCount(zip); ++place)
        if (memberName(zip, place) == member)
            return u32(zip, centralRecord(zip, place) + 42);
    return std::string::npos;
}

// Keeps the archive consistent around the new bytes: offsets at or past the insertion point grow
// by their length, earlier ones stay. A header exactly at that point therefore moves behind them.
std::string insertedAt(const std::string& zip, size_t at, const std::string& bytes) {
    std::string moved = zip;
    const size_t end = zip.size() - kEndRecordBytes;
    // Positions are looked up in the untouched zip and written to the copy, which works only while
    // both have the same layout; hence the insertion comes last.
    for (size_t place = 0; place < memberCount(zip); ++place) {
        const size_t record = centralRecord(zip, place);
        if (u32(zip, record + 42) >= at)
            put32(moved, record + 42, u32(zip, record + 42) + static_cast<uint32_t>(bytes.size()));
    }
    if (u32(zip, end + 16) >= at)
        put32(moved, end + 16, u32(zip, end + 16) + static_cast<uint32_t>(bytes.size()));
    return moved.insert(at, bytes);
}

std::string withUnlistedLocalHeader(const std::string& zip, const std::string& name, const std::string& deflated,
                                    uint32_t claimedSize) {
    std::string local(kLocalHeaderBytes, '\0');
    std::memcpy(&local[0], "PK\x03\x04", 4);
    put16(local, 4, 20);
    put16(local, 8, 8); // deflate
    put32(local, 18, static_cast<uint32_t>(deflated.size()));
    put32(local, 22, claimedSize);
    put16(local, 26, static_cast<uint32_t>(name.size()));
    // Inserting at the directory's start puts the new member after all the others' data. The
    // directory offset moves past it, but no central record or count mentions it, so only a reader
    // that scans local headers meets it.
    return insertedAt(zip, u32(zip, zip.size() - kEndRecordBytes + 16), local + name + deflated);
}

// The member must exist: its header and all that follows move back by the zero bytes, and the
// stored offsets move with them.
std::string withGapBefore(const std::string& zip, const std::string& member, size_t bytes) {
    return insertedAt(zip, localHeader(zip, member), std::string(bytes, '\0'));
}

// Changes the local header alone, leaving the central record to say something different. Flags are
// added to those already set, a negative method keeps the old one, and extra goes behind any
// existing extra field. The member must exist.
std::string withLocalHeader(const std::string& zip, const std::string& member, uint32_t flags, int method,
                            const std::string& extra) {
    const size_t local = localHeader(zip, member);
    std::string changed = zip;
    put16(changed, local + 6, u16(zip, local + 6) | flags);
    if (method >= 0)
        put16(changed, local + 8, static_cast<uint32_t>(method));
    const size_t extraLength = u16(zip, local + 28);
    put16(changed, local + 28, static_cast<uint32_t>(extraLength + extra.size()));
    // The point lies past this member's own header start, so its offset stays while later members
    // and the directory shift.
    return insertedAt(changed, local + kLocalHeaderBytes + u16(zip, local + 26) + extraLength, extra);
}

// Four bytes of id and length, then the 7 data bytes that the length announces, make up the 11.
std::string winZipAesField() {
    std::string field(11, '\0');
    put16(field, 0, 0x9901);
    put16(field, 2, 7);
    put16(field, 4, 2); // AE-2
    field[6] = 'A';
    field[7] = 'E';
    field[8] = 3;       // AES-256
    put16(field, 9, 8); // deflate inside
    return field;
}

std::string withEndRecords(const std::string& zip, size_t extra) {
    // Each record's comment reaches the archive's end, so each reads as a valid candidate.
    std::string record = zip.substr(zip.size() - kEndRecordBytes);
    // Built from the back: each new record goes in front and counts everything behind it as its
    // comment. With extra = 2 the file ends in three records whose comments are 44, 22 and 0 bytes
    // long. The length field limits extra to 2978, as 2978 * 22 = 65516.
    std::string tail;
    for (size_t i = 0; i <= extra; ++i) {
        put16(record, kEndRecordBytes - 2, static_cast<uint32_t>(tail.size()));
        tail = record + tail;
    }
    return zip.substr(0, zip.size() - kEndRecordBytes) + tail;
}

std::string deflatedZeros(size_t bytes) {
    z_stream stream{};
    // Negative window bits ask zlib for a raw deflate stream without its own header and checksum,
    // which is the form zip members hold.
    deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    const std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> out(1 << 16);
    std::string result;
    size_t left = bytes;
    int flush = Z_NO_FLUSH;
    // Input goes in pieces of at most 1 MiB, so a huge size needs little memory. The body runs at
    // least once, so that 0 bytes still yield a finished, valid stream.
    do {
        const size_t chunk = std::min(left, zeros.size());
        stream.next_in = const_cast<unsigned char*>(zeros.data());
        stream.avail_in = static_cast<uInt>(chunk);
        left -= chunk;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled output buffer may mean that more is waiting, so deflate is called
        // again until it leaves room.
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            result.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return result;
}

std::string withTail(const std::string& zip, const std::string& directoryTail, const std::string& comment) {
    const size_t end = zip.size() - kEndRecordBytes;
    const size_t last = centralRecord(zip, memberCount(zip) - 1);
    std::string changed = zip;
    // The tail is declared as part of the last record's comment, and the directory's size grows
    // with it, so a reader walking the records passes over it. This needs at least one member.
    put16(changed, last + 32, u16(zip, last + 32) + static_cast<uint32_t>(directoryTail.size()));
    put32(changed, end + 12, u32(zip, end + 12) + static_cast<uint32_t>(directoryTail.size()));
    put16(changed, end + 20, static_cast<uint32_t>(comment.size()));
    return changed.substr(0, end) + directoryTail + changed.substr(end) + comment;
}

std::string zip64Locator(uint64_t endRecordOffset) {
    std::string locator(20, '\0');
    std::memcpy(&locator[0], "PK\x06\x07", 4);
    put64(locator, 8, endRecordOffset);
    put32(locator, 16, 1); // one disk
    return locator;
}

std::string zip64EndRecord(uint64_t members, uint64_t directoryBytes, uint64_t directoryOffset) {
    std::string record(56, '\0');
    std::memcpy(&record[0], "PK\x06\x06", 4);
    // The size field leaves out the signature and itself, 12 bytes together, so it says 44.
    put64(record, 4, 56 - 12); // what follows this field
    put16(record, 12, 45);
    put16(record, 14, 45);
    put64(record, 24, members);
    put64(record, 32, members);
    put64(record, 40, directoryBytes);
    put64(record, 48, directoryOffset);
    return record;
}

std::string emptyEndRecord() {
    std::string record(kEndRecordBytes, '\0');
    std::memcpy(&record[0], "PK\x05\x06", 4);
    return record;
}

// Rebuilds the archive, giving every member the same extra fields and comment in place of its own,
// then appends the added empty members. Extra fields and comment must each stay within 65535 bytes
// in total.
std::string loaded(const std::string& zip, EntryLoad load, size_t added, size_t nameBytes) {
    std::string extra;
    for (size_t i = 0; i < load.extraFields; ++i) {
        std::string field(4, '\0'); // ids no reader gives a meaning to, data empty
        put16(field, 0, static_cast<uint32_t>(0xA000 + i));
        extra += field;
    }
    const std::string comment(load.commentBytes, 'c');
    struct Member {
        size_t local, central;
    };
    std::vector<Member> members;
    for (size_t place = 0; place < memberCount(zip); ++place) {
        const size_t central = centralRecord(zip, place);
        members.push_back({u32(zip, central + 42), central});
    }
    const size_t directoryStart = u32(zip, zip.size() - kEndRecordBytes + 16);
    std::string locals, directory;
    // The headers come in by value because their lengths and offset are rewritten here; other
    // fields, such as sizes and checksum, are carried over.
    const auto add = [&](std::string local, const std::string& name, const std::string& data, std::string record) {
        put16(local, 26, static_cast<uint32_t>(name.size()));
        put16(local, 28, static_cast<uint32_t>(extra.size()));
        put16(record, 28, static_cast<uint32_t>(name.size()));
        put16(record, 30, static_cast<uint32_t>(extra.size()));
        put16(record, 32, static_cast<uint32_t>(comment.size()));
        put32(record, 42, static_cast<uint32_t>(locals.size()));
        locals += local + name + extra + data;
        directory += record + name + extra + comment;
    };
    for (size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        // Its data (and data descriptor) run to the next member's header, in file order.
        size_t next = directoryStart;
        // The directory need not list members in file order, so the nearest later header is
        // searched for among all of them; the last member in the file ends where the directory
        // starts.
        for (const Member& other : members)
            if (other.local > m.local)
                next = std::min(next, other.local);
        const size_t dataStart = m.local + kLocalHeaderBytes + u16(zip, m.local + 26) + u16(zip, m.local + 28);
        add(zip.substr(m.local, kLocalHeaderBytes), memberName(zip, i), zip.substr(dataStart, next - dataStart),
            zip.substr(m.central, kCentralHeaderBytes));
    }
    const std::string empty = emptyMembers(1);
    for (size_t i = 0; i < added; ++i) {
        std::string name = "added" + std::to_string(i) + "-";
        // The name is padded but never cut, so the number in it stays whole and names stay
        // distinct: with nameBytes = 4, "added0-" keeps its 7 characters.
        name.resize(std::max(nameBytes, name.size()), 'x');
        add(empty.substr(0, kLocalHeaderBytes), name, "",
            empty.substr(kLocalHeaderBytes + u16(empty, 26), kCentralHeaderBytes));
    }
    const size_t count = members.size() + added;
    std::string end = zip.substr(zip.size() - kEndRecordBytes);
    put16(end, 8, static_cast<uint32_t>(count & 0xFFFF));
    put16(end, 10, static_cast<uint32_t>(count & 0xFFFF));
    put32(end, 12, static_cast<uint32_t>(directory.size()));
    put32(end, 16, static_cast<uint32_t>(locals.size()));
    return locals + directory + end;
}

bool writeZip64Trap(const std::string& path, const std::string& zip, uint64_t fileBytes, Zip64Trap trap) {
    constexpr size_t kRecord64Bytes = 56, kLocatorBytes = 20;
    const size_t directory = u32(zip, zip.size() - kEndRecordBytes + 16);
    const size_t directoryBytes = zip.size() - kEndRecordBytes - directory;
    // A comment can be 65535 bytes, so an end record starts at most 65557 bytes before the file's
    // end. The longest comment puts the zip64 locator just beyond that span. With 65514, the real
    // end record starts 65536 bytes from the end and the empty one before it 65558, one byte out
    // of reach.
    const std::string comment(trap == Zip64Trap::HiddenLocator ? 65535 : trap == Zip64Trap::EarlyEndRecord ? 65514 : 0,
                              '.');
    const size_t tailBytes = kRecord64Bytes + kLocatorBytes + (trap == Zip64Trap::EarlyEndRecord ? kEndRecordBytes : 0);
    const uint64_t endBytes = directoryBytes + tailBytes + kEndRecordBytes + comment.size();
    // When the two are equal, the directory stays where it was and there is no gap.
    if (fileBytes < directory + endBytes)
        return false;
    // The directory moves to the file's end; the zip64 end record comes right after it and
    // claims all from the members' end to itself.
    const uint64_t movedDirectory = fileBytes - endBytes;
    const uint64_t record64 = movedDirectory + directoryBytes;
    const uint64_t claimed = record64 - directory;
    // The claimed member count is the number of 46-byte records, the smallest possible, that would
    // fit in the claimed span, so count and size are plausible together.
    std::string tail = zip64EndRecord(claimed / 46, claimed, directory) + zip64Locator(record64);
    if (trap == Zip64Trap::EarlyEndRecord)
        tail += emptyEndRecord();
    // The members are cut off here because they are written separately at the file's start; what
    // remains is exactly endBytes long.
    std::string end = withTail(zip, tail, comment).substr(directory);
    const size_t endRecord = end.size() - comment.size() - kEndRecordBytes;
    put32(end, endRecord + 16, static_cast<uint32_t>(movedDirectory));
    if (trap == Zip64Trap::Zip64Claim) { // the end record defers to the zip64 one
        put16(end, endRecord + 8, 0xFFFF);
        put16(end, endRecord + 10, 0xFFFF);
        put32(end, endRecord + 12, 0xFFFFFFFF);
        put32(end, endRecord + 16, 0xFFFFFFFF);
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Nothing is written between the members and the moved directory. That gap reads as zeros and,
    // on file systems with sparse files, takes no disk space, so fileBytes can be huge.
    const bool written = pwrite(fd, zip.data(), directory, 0) == static_cast<ssize_t>(directory) &&
                         pwrite(fd, end.data(), end.size(), static_cast<off_t>(movedDirectory)) ==
                             static_cast<ssize_t>(end.size()) &&
                         ftruncate(fd, static_cast<off_t>(fileBytes)) == 0;
    // close comes first so that the descriptor is released even after a failed write; a partly
    // written file stays at path.
    return close(fd) == 0 && written;
}

} // namespace testsupport
