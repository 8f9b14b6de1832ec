#include "DamagedArchives.h"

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

uint32_t u16(const std::string& b, size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
uint32_t u32(const std::string& b, size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }
void put16(std::string& b, size_t at, uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// Where the central record of the member at that place starts; npos when there is none.
size_t centralRecord(const std::string& zip, size_t place) {
    if (zip.size() < kEndRecordBytes)
        return std::string::npos;
    const size_t end = zip.size() - kEndRecordBytes;
    if (place >= u16(zip, end + 10))
        return std::string::npos;
    size_t at = u32(zip, end + 16);
    for (size_t i = 0; i < place; ++i)
        at += kCentralHeaderBytes + u16(zip, at + 28) + u16(zip, at + 30) + u16(zip, at + 32);
    return at;
}

} // namespace

size_t memberCount(const std::string& zip) {
    return zip.size() < kEndRecordBytes ? 0 : u16(zip, zip.size() - kEndRecordBytes + 10);
}

std::string memberName(const std::string& zip, size_t place) {
    const size_t at = centralRecord(zip, place);
    return at == std::string::npos ? "" : zip.substr(at + kCentralHeaderBytes, u16(zip, at + 28));
}

std::string garbledLocalHeader(const std::string& zip, unsigned seed) {
    std::srand(seed);
    const size_t member = static_cast<size_t>(std::rand()) % memberCount(zip);
    std::string bytes = zip;
    const size_t local = u32(zip, centralRecord(zip, member) + 42);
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
    const size_t at = text.find("\n" + name + " ") + 1;
    return text.substr(0, at) + (line.empty() ? "" : line + "\n") + text.substr(text.find('\n', at) + 1);
}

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
        put32(record, 42, static_cast<uint32_t>(locals.size()));
        locals += local + name;
        central += record + name;
    }
    std::string end(kEndRecordBytes, '\0');
    std::memcpy(&end[0], "PK\x05\x06", 4);
    put16(end, 8, static_cast<uint32_t>(count & 0xFFFF));
    put16(end, 10, static_cast<uint32_t>(count & 0xFFFF));
    put32(end, 12, static_cast<uint32_t>(central.size()));
    put32(end, 16, static_cast<uint32_t>(locals.size()));
    return locals + central + end;
}

size_t localHeader(const std::string& zip, const std::string& member) {
    for (size_t place = 0; place < memberCount(zip); ++place)
        if (memberName(zip, place) == member)
            return u32(zip, centralRecord(zip, place) + 42);
    return std::string::npos;
}

std::string insertedAt(const std::string& zip, size_t at, const std::string& bytes) {
    std::string moved = zip;
    const size_t end = zip.size() - kEndRecordBytes;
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
    return insertedAt(zip, u32(zip, zip.size() - kEndRecordBytes + 16), local + name + deflated);
}

std::string withGapBefore(const std::string& zip, const std::string& member, size_t bytes) {
    return insertedAt(zip, localHeader(zip, member), std::string(bytes, '\0'));
}

std::string withLocalHeader(const std::string& zip, const std::string& member, uint32_t flags, int method,
                            const std::string& extra) {
    const size_t local = localHeader(zip, member);
    std::string changed = zip;
    put16(changed, local + 6, u16(zip, local + 6) | flags);
    if (method >= 0)
        put16(changed, local + 8, static_cast<uint32_t>(method));
    const size_t extraLength = u16(zip, local + 28);
    put16(changed, local + 28, static_cast<uint32_t>(extraLength + extra.size()));
    return insertedAt(changed, local + kLocalHeaderBytes + u16(zip, local + 26) + extraLength, extra);
}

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
    std::string tail;
    for (size_t i = 0; i <= extra; ++i) {
        put16(record, kEndRecordBytes - 2, static_cast<uint32_t>(tail.size()));
        tail = record + tail;
    }
    return zip.substr(0, zip.size() - kEndRecordBytes) + tail;
}

std::string deflatedZeros(size_t bytes) {
    z_stream stream{};
    deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    const std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> out(1 << 16);
    std::string result;
    size_t left = bytes;
    int flush = Z_NO_FLUSH;
    do {
        const size_t chunk = std::min(left, zeros.size());
        stream.next_in = const_cast<unsigned char*>(zeros.data());
        stream.avail_in = static_cast<uInt>(chunk);
        left -= chunk;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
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

} // namespace testsupport
