#include "ZipDirectory.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint64_t kEndRecordBytes = 22, kMaxComment = 65535;
constexpr uint64_t kDirectoryHeaderBytes = 46;
constexpr uint64_t kZip64LocatorBytes = 20;
const char kEndSignature[] = "PK\x05\x06";
const char kDirectorySignature[] = "PK\x01\x02";
const char kZip64LocatorSignature[] = "PK\x06\x07";

uint32_t u16(const unsigned char* at) { return static_cast<uint32_t>(at[0] | at[1] << 8); }
uint32_t u32(const unsigned char* at) { return u16(at) | u16(at + 2) << 16; }

bool readAt(int fd, unsigned char* into, uint64_t bytes, uint64_t at) {
    uint64_t got = 0;
    while (got < bytes) {
        const ssize_t n = pread(fd, into + got, bytes - got, static_cast<off_t>(at + got));
        if (n <= 0)
            return false;
        got += static_cast<uint64_t>(n);
    }
    return true;
}

// Walks the directory's fixed headers from its start: the number of members it holds,
// counting no further than `most` + 1; -1 when the walk does not end exactly at the
// directory's end or meets something that is not a directory header.
int64_t countDirectory(int fd, uint64_t offset, uint64_t bytes, uint64_t most) {
    unsigned char header[kDirectoryHeaderBytes];
    uint64_t at = offset;
    int64_t count = 0;
    while (at < offset + bytes) {
        if (static_cast<uint64_t>(count) > most)
            return count;
        if (at + kDirectoryHeaderBytes > offset + bytes || !readAt(fd, header, sizeof header, at) ||
            std::memcmp(header, kDirectorySignature, 4) != 0)
            return -1;
        at += kDirectoryHeaderBytes + u16(header + 28) + u16(header + 30) + u16(header + 32);
        ++count;
    }
    return at == offset + bytes ? count : -1;
}

// What is wrong with the archive's end record and the directory it points at, before
// libzip reads any of it; empty when nothing is, or when the read fails (libzip then says
// why). The signature is looked for in the whole tail an end record may hide in, as libzip
// looks for it; a real archive has it once. *claimed: the members its end record claims.
std::string endRecordProblem(int fd, uint64_t fileBytes, uint32_t maxMembers, int64_t* claimed) {
    const uint64_t tail = std::min(fileBytes, kEndRecordBytes + kMaxComment);
    const uint64_t tailStart = fileBytes - tail;
    std::vector<unsigned char> bytes(tail);
    if (tail < kEndRecordBytes || !readAt(fd, bytes.data(), tail, tailStart))
        return "";
    std::vector<uint64_t> records;
    for (uint64_t at = 0; at + kEndRecordBytes <= tail; ++at)
        if (std::memcmp(&bytes[at], kEndSignature, 4) == 0)
            records.push_back(at);
    if (records.empty())
        return ""; // libzip says it is not a zip archive
    if (records.size() > 1)
        return "it has " + std::to_string(records.size()) + " end records, where a zip archive has one";
    const unsigned char* record = &bytes[records[0]];
    const uint32_t members = u16(record + 10), directoryBytes = u32(record + 12), directoryOffset = u32(record + 16);
    *claimed = members;
    const bool locator = records[0] >= kZip64LocatorBytes &&
                         std::memcmp(record - kZip64LocatorBytes, kZip64LocatorSignature, 4) == 0;
    if (locator || members == 0xFFFF || directoryBytes == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
        return "it is in the zip64 format, which the game does not read";
    if (members > maxMembers)
        return "it claims " + std::to_string(members) + " members, more than the game's media could hold (" +
               std::to_string(maxMembers) + ")";
    // The member count is 16 bits: a larger directory wraps it, and libzip reads on past it.
    if (uint64_t(directoryOffset) + directoryBytes > tailStart + records[0] ||
        countDirectory(fd, directoryOffset, directoryBytes, members) != members)
        return "its directory and its end record disagree on the number of members";
    return "";
}

// libzip's words are those of a file system ("No such file", "File already exists") even
// when the archive's bytes are at fault: only what the player can act on is told as it is.
std::string archiveProblem(zip_error_t* error) {
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_MEMORY: return "there is not enough memory to read it";
    case ZIP_ER_READ: return std::string("it cannot be read: ") + std::strerror(zip_error_code_system(error));
    case ZIP_ER_NOZIP: return "it is not a zip archive";
    case ZIP_ER_INCONS: return "its directory and its members disagree";
    default: return "its directory is damaged";
    }
}

std::string memberProblem(zip_error_t* error) {
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_MEMORY: return "cannot be read: there is not enough memory";
    case ZIP_ER_READ: return std::string("cannot be read: ") + std::strerror(zip_error_code_system(error));
    default: return "is damaged";
    }
}

} // namespace

ZipDirectory::~ZipDirectory() { zip_discard(archive_); }

std::unique_ptr<ZipDirectory> ZipDirectory::open(int fd, uint64_t fileBytes, uint32_t maxMembers,
                                                 std::string* problem) {
    int64_t claimed = -1; // unknown until the tail is read
    if ((*problem = endRecordProblem(fd, fileBytes, maxMembers, &claimed)) != "") {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        *problem = std::string("it cannot be read: ") + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    zip_error_t error;
    zip_error_init(&error);
    // The source owns the file from here; it reads the very file the tail was read from.
    zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive) {
        *problem = archiveProblem(&error);
        zip_error_fini(&error);
        if (source)
            zip_source_free(source);
        else
            std::fclose(file);
        return nullptr;
    }
    zip_error_fini(&error);
    std::unique_ptr<ZipDirectory> directory(new ZipDirectory(archive));

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || count > maxMembers || (claimed >= 0 && count != claimed)) {
        *problem = "its directory and its end record disagree on the number of members";
        return nullptr;
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        const std::string key = raw ? lookupKey(raw) : "";
        if (key.empty())
            continue; // a folder: the game looks up no folder
        if (!directory->members_.emplace(key, static_cast<uint64_t>(i)).second) {
            // Looked up by name, either could be served, and only one judged.
            *problem = key + " is in it more than once (names that differ only in case or folders)";
            return nullptr;
        }
    }
    return directory;
}

std::string ZipDirectory::lookupKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key.substr(key.rfind('/') + 1);
}

bool ZipDirectory::find(const std::string& name, uint64_t* member, uint64_t* size) const {
    const auto found = members_.find(lookupKey(name));
    if (found == members_.end())
        return false;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_, found->second, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return false;
    *member = found->second;
    *size = stat.size;
    return true;
}

BoundedRead ZipDirectory::read(uint64_t member, uint64_t limit, const Sink& sink, bool (*stop)()) const {
    zip_file_t* file = zip_fopen_index(archive_, member, 0);
    if (!file) {
        BoundedRead failed;
        failed.error = memberProblem(zip_get_error(archive_));
        return failed;
    }
    const BoundedRead got = BoundedRead::run(
        [file](char* buffer, uint64_t size, std::string* error) -> int64_t {
            const zip_int64_t n = zip_fread(file, buffer, size);
            if (n < 0)
                *error = memberProblem(zip_file_get_error(file));
            return n;
        },
        limit, sink, stop);
    zip_fclose(file);
    return got;
}
