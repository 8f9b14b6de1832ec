#include "DamagedArchives.h"

#include <cstdlib>
#include <cstring>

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

} // namespace testsupport
