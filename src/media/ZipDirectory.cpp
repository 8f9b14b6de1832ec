#include "ZipDirectory.h"

#include "EndRecordScan.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint64_t kDirectoryHeaderBytes = 46;
constexpr uint64_t kLocalHeaderBytes = 30;
const char kDirectorySignature[] = "PK\x01\x02";
const char kLocalSignature[] = "PK\x03\x04";
const char* const kZip64 = "it is in the zip64 format, which the game does not read";
const char* const kMembersDisagree = "its directory and its end record disagree on the number of members";

uint32_t u16(const unsigned char* at) { return static_cast<uint32_t>(at[0] | at[1] << 8); }
uint32_t u32(const unsigned char* at) { return u16(at) | u16(at + 2) << 16; }

// A member's name as it may stand in the player's one line: control characters, which could
// break the line, shown as '?', and a long one cut short.
std::string shown(std::string name) {
    constexpr size_t kShownBytes = 64;
    if (name.size() > kShownBytes)
        name = name.substr(0, kShownBytes) + "...";
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return name;
}

// What is wrong with one header's name and extra fields (and comment, for a directory entry),
// or empty. `which` tells the player which header it is.
std::string entryProblem(const std::string& name, uint32_t nameBytes, uint32_t extraBytes, uint32_t commentBytes,
                         const char* which) {
    const auto tooLong = [](const std::string& what, uint32_t bytes, uint32_t most) {
        return what + " of " + std::to_string(bytes) + " bytes, more than a member of the game's media has (" +
               std::to_string(most) + ")";
    };
    if (nameBytes > ZipDirectory::kMaxNameBytes)
        return tooLong(std::string("a member has a name in its ") + which, nameBytes, ZipDirectory::kMaxNameBytes);
    if (extraBytes > ZipDirectory::kMaxExtraBytes)
        return tooLong(shown(name) + " has extra fields in its " + which, extraBytes, ZipDirectory::kMaxExtraBytes);
    if (commentBytes > ZipDirectory::kMaxCommentBytes)
        return tooLong(shown(name) + " has a comment", commentBytes, ZipDirectory::kMaxCommentBytes);
    return "";
}

// Walks the directory's headers from its start, collecting the members' names, no more than
// `most` + 1 of them, and looks at the local header each one points to. What is wrong, or
// empty: a walk that does not end exactly at the directory's end, meets something that is not
// a header, or an entry longer than the game's media need.
std::string walkDirectory(const std::string& zip, uint64_t offset, uint64_t bytes, uint64_t most,
                          std::vector<std::string>* names) {
    const auto* data = reinterpret_cast<const unsigned char*>(zip.data());
    const uint64_t end = offset + bytes;
    uint64_t at = offset;
    while (at < end) {
        if (names->size() > most)
            return "";
        if (at + kDirectoryHeaderBytes > end || std::memcmp(data + at, kDirectorySignature, 4) != 0)
            return kMembersDisagree;
        const unsigned char* header = data + at;
        const uint32_t nameBytes = u16(header + 28), extraBytes = u16(header + 30), commentBytes = u16(header + 32);
        const uint64_t entryEnd = at + kDirectoryHeaderBytes + nameBytes + extraBytes + commentBytes;
        if (entryEnd > end)
            return kMembersDisagree;
        const std::string name(zip, at + kDirectoryHeaderBytes, nameBytes);
        std::string wrong = entryProblem(name, nameBytes, extraBytes, commentBytes, "directory entry");
        if (!wrong.empty())
            return wrong;
        // libzip's consistency check reads the local header too: it is held to the same bounds.
        const uint64_t local = u32(header + 42);
        if (local + kLocalHeaderBytes <= offset && std::memcmp(data + local, kLocalSignature, 4) == 0 &&
            !(wrong = entryProblem(name, u16(data + local + 26), u16(data + local + 28), 0, "local header")).empty())
            return wrong;
        names->push_back(name);
        at = entryEnd;
    }
    return at == end ? "" : kMembersDisagree;
}

// What is wrong with the archive's end record and the directory it points at, before
// libzip reads any of it; empty when nothing is (libzip then says why it cannot read it, if
// it cannot). Every candidate libzip would try is looked at (EndRecordScan); a real archive
// has one end record and no zip64 locator. *claimed: the members its end record claims.
std::string endRecordProblem(const std::string& zip, uint32_t maxMembers, int64_t* claimed) {
    const uint64_t fileBytes = zip.size();
    const uint64_t windowStart = EndRecordScan::windowStart(fileBytes);
    std::vector<EndRecordScan::Candidate> records;
    for (const EndRecordScan::Candidate& candidate :
         EndRecordScan::scan(reinterpret_cast<const unsigned char*>(zip.data()) + windowStart, fileBytes)) {
        if (candidate.zip64Locator)
            return kZip64;
        if (candidate.endRecord)
            records.push_back(candidate);
    }
    if (records.empty())
        return ""; // libzip says it is not a zip archive, or where it is inconsistent
    if (records.size() > 1)
        return "it has " + std::to_string(records.size()) + " end records, where a zip archive has one";
    const EndRecordScan::Candidate& record = records[0];
    *claimed = record.members;
    if (record.members == 0xFFFF || record.directoryBytes == 0xFFFFFFFF || record.directoryOffset == 0xFFFFFFFF)
        return kZip64;
    if (record.members > maxMembers)
        return "it claims " + std::to_string(record.members) + " members, more than the game's media could hold (" +
               std::to_string(maxMembers) + ")";
    // The member count is 16 bits: a larger directory wraps it, and libzip reads on past it.
    std::vector<std::string> names;
    const std::string wrong = walkDirectory(zip, record.directoryOffset, record.directoryBytes, record.members, &names);
    if (!wrong.empty())
        return wrong;
    if (names.size() != record.members)
        return kMembersDisagree;
    // libzip refuses these too, without saying which.
    std::sort(names.begin(), names.end());
    const auto twin = std::adjacent_find(names.begin(), names.end());
    if (twin != names.end())
        return shown(*twin) + " is in it more than once";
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

std::unique_ptr<ZipDirectory> ZipDirectory::open(const std::string& bytes, uint32_t maxMembers,
                                                 std::string* problem) {
    int64_t claimed = -1; // unknown until the tail is read
    if ((*problem = endRecordProblem(bytes, maxMembers, &claimed)) != "")
        return nullptr;
    zip_error_t error;
    zip_error_init(&error);
    // libzip reads the very bytes judged above, in place: nothing is read from the file again.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive) {
        *problem = archiveProblem(&error);
        zip_error_fini(&error);
        if (source)
            zip_source_free(source);
        return nullptr;
    }
    zip_error_fini(&error);
    std::unique_ptr<ZipDirectory> directory(new ZipDirectory(archive));

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || count > maxMembers || (claimed >= 0 && count != claimed)) {
        *problem = kMembersDisagree;
        return nullptr;
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        const std::string key = raw ? lookupKey(raw) : "";
        if (key.empty())
            continue; // a folder: the game looks up no folder
        if (!directory->members_.emplace(key, static_cast<uint64_t>(i)).second) {
            // Looked up by name, either could be served, and only one judged.
            *problem = shown(key) + " is in it more than once (names that differ only in case or folders)";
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
