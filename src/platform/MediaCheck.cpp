#include "MediaCheck.h"

#include "GameAssets.h"
#include "MediaManifest.h"
#include "QuitSignals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <system_error>

namespace {

const char* const kRemedy = "run ./play.sh to regenerate it";
// The manifest is a few kilobytes; anything much larger is not ours and is not read.
constexpr uint64_t kMaxManifestBytes = 1 << 20;
// Files are read through a buffer of this size, whatever they claim to hold.
constexpr size_t kChunkBytes = 64 * 1024;

std::string withCrc(const std::string& name, uint32_t crc, uint32_t expected) {
    char text[64];
    std::snprintf(text, sizeof text, " has CRC-32 %08" PRIx32 ", not %08" PRIx32, crc, expected);
    return name + text;
}

std::string wrongSize(const MediaManifest::Entry& entry, uint64_t size) {
    return entry.name + " is " + std::to_string(size) + " bytes, not " + std::to_string(entry.size);
}

// What a bounded read found.
struct Streamed {
    uint64_t bytes = 0; // read, at most the limit plus one
    uint32_t crc = 0;   // of those bytes
    std::string error;  // why reading stopped early, or empty
    bool interrupted = false;
};

// Reads through readChunk(buffer, size) -> bytes read, 0 at the end, -1 on an error (with
// the reason in *error), never more than limit + 1 bytes in all; sink, when given, receives
// the bytes. Polls the quit signals between chunks.
template <class ReadChunk, class Sink>
Streamed streamBounded(ReadChunk readChunk, uint64_t limit, Sink sink) {
    Streamed got;
    uLong crc = crc32(0L, Z_NULL, 0);
    std::vector<char> buffer(kChunkBytes);
    while (got.bytes <= limit) {
        if (QuitSignals::requested()) {
            got.interrupted = true;
            break;
        }
        const uint64_t wanted = std::min<uint64_t>(buffer.size(), limit + 1 - got.bytes);
        const int64_t n = readChunk(buffer.data(), wanted, &got.error);
        if (n <= 0)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(n));
        sink(buffer.data(), static_cast<size_t>(n));
        got.bytes += static_cast<uint64_t>(n);
    }
    got.crc = static_cast<uint32_t>(crc);
    return got;
}

void ignoreBytes(const char*, size_t) {}

// A zip member, read through libzip, which inflates what is really there and checks the
// member's own CRC at its end.
template <class Sink>
Streamed streamMember(zip_t* archive, zip_uint64_t index, uint64_t limit, Sink sink) {
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) {
        Streamed failed;
        failed.error = zip_strerror(archive);
        return failed;
    }
    const Streamed got = streamBounded(
        [file](char* buffer, uint64_t size, std::string* error) -> int64_t {
            const zip_int64_t n = zip_fread(file, buffer, size);
            if (n < 0)
                *error = zip_file_strerror(file);
            return n;
        },
        limit, sink);
    zip_fclose(file);
    return got;
}

// Archive members as the engine finds them: by base name, ignoring case.
std::string lookupKey(const std::string& name) {
    std::string key = name.substr(name.rfind('/') + 1);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return key;
}

using MemberIndex = std::map<std::string, std::vector<zip_uint64_t>>;

MemberIndex indexMembers(zip_t* archive) {
    MemberIndex index;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0))
            index[lookupKey(name)].push_back(static_cast<zip_uint64_t>(i));
    return index;
}

// The one member the engine would find under that name; what is wrong otherwise.
std::string findMember(zip_t* archive, const MemberIndex& index, const std::string& name, zip_uint64_t* member,
                       uint64_t* size) {
    const auto found = index.find(lookupKey(name));
    if (found == index.end())
        return name + " is missing";
    // The engine would pick one of them, perhaps not the one judged here.
    if (found->second.size() > 1)
        return name + " is in it " + std::to_string(found->second.size()) + " times";
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, found->second[0], 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return name + " cannot be read: " + zip_strerror(archive);
    *member = found->second[0];
    *size = stat.size;
    return "";
}

// libzip reads the whole central directory at open, in time and memory that grow with the
// members it claims (60,000 empty members took 1.8 s here). The end record says how many: an
// archive claiming far more than the game ships is refused before libzip reads it. Every
// candidate end record in the tail is looked at, as libzip may try each. Zip64 values are
// refused too: the engine's reader cannot read such an archive.
std::string endRecordProblem(const std::string& path, uint64_t fileSize) {
    constexpr uint64_t kRecordBytes = 22, kMaxComment = 65535;
    const uint64_t tail = std::min<uint64_t>(fileSize, kRecordBytes + kMaxComment);
    if (tail < kRecordBytes)
        return ""; // libzip says what is wrong with it
    std::vector<unsigned char> bytes(tail);
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const bool read = fd >= 0 && pread(fd, bytes.data(), tail, static_cast<off_t>(fileSize - tail)) ==
                                     static_cast<ssize_t>(tail);
    if (fd >= 0)
        close(fd);
    if (!read)
        return "";
    const auto u16 = [&bytes](size_t at) { return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8); };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    for (size_t at = 0; at + kRecordBytes <= tail; ++at) {
        if (std::memcmp(&bytes[at], "PK\x05\x06", 4) != 0)
            continue;
        const uint32_t members = u16(at + 10), directoryBytes = u32(at + 12), directoryOffset = u32(at + 16);
        if (members == 0xFFFF || directoryBytes == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
            return "it is in the zip64 format, which the engine cannot read";
        if (members > GameAssets::kMaxArchiveMembers)
            return "it claims " + std::to_string(members) + " members, more than the game's media could hold (" +
                   std::to_string(GameAssets::kMaxArchiveMembers) + ")";
    }
    return "";
}

std::string openError(int code) {
    if (code == ZIP_ER_NOZIP)
        return "it is not a zip archive";
    if (code == ZIP_ER_INCONS)
        return "its directory and its members disagree";
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const std::string text = std::string("it cannot be opened: ") + zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

} // namespace

MediaCheck::MediaCheck(std::string archivePath, std::string soundFolder, std::vector<std::string> required,
                       uint64_t maxFileBytes)
    : archivePath_(std::move(archivePath)), soundFolder_(std::move(soundFolder)), required_(std::move(required)),
      maxFileBytes_(maxFileBytes) {}

MediaCheck::MediaCheck(std::string archivePath, std::string soundFolder)
    : MediaCheck(std::move(archivePath), std::move(soundFolder), GameAssets::names(), GameAssets::kMaxFileBytes) {}

bool MediaCheck::failArchive(const std::string& what) {
    problem_ = archivePath_ + " " + what + "; " + kRemedy + ".";
    return false;
}

bool MediaCheck::required(const std::string& name) const {
    return std::find(required_.begin(), required_.end(), name) != required_.end();
}

bool MediaCheck::run() {
    problem_.clear();
    interrupted_ = false;
    badSounds_.clear();
    struct stat info;
    if (stat(archivePath_.c_str(), &info) != 0) {
        problem_ = archivePath_ + " is missing: start the game from its media folder, or " + kRemedy + ".";
        return false;
    }
    // Anything but a regular file: a folder would mount as an empty one, a FIFO would block.
    if (!S_ISREG(info.st_mode))
        return failArchive("is not a file");
    if (info.st_size == 0)
        return failArchive("is empty");

    const std::string tooMuch = endRecordProblem(archivePath_, static_cast<uint64_t>(info.st_size));
    if (!tooMuch.empty())
        return failArchive("is damaged: " + tooMuch);
    int code = 0;
    zip_t* archive = zip_open(archivePath_.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive)
        return failArchive("is damaged: " + openError(code));
    MediaManifest manifest;
    const std::string wrong = judgeArchive(archive, &manifest);
    zip_discard(archive);
    if (interrupted_)
        return false;
    if (!wrong.empty())
        return failArchive("is damaged: " + wrong);
    checkSounds(manifest);
    return !interrupted_;
}

std::string MediaCheck::judgeArchive(zip_t* archive, MediaManifest* manifest) {
    const MemberIndex index = indexMembers(archive);
    const MediaManifest::Entry manifestEntry{MediaManifest::kFileName, 0, 0};
    zip_uint64_t member = 0;
    uint64_t size = 0;
    std::string wrong = findMember(archive, index, manifestEntry.name, &member, &size);
    if (!wrong.empty())
        return wrong;
    std::string text;
    const Streamed got =
        size > kMaxManifestBytes
            ? Streamed{}
            : streamMember(archive, member, kMaxManifestBytes, [&text](const char* bytes, size_t n) {
                  text.append(bytes, n);
              });
    if ((interrupted_ = got.interrupted))
        return "";
    if (size > kMaxManifestBytes || got.bytes != size || !got.error.empty())
        return manifestEntry.name + " cannot be read" + (got.error.empty() ? "" : ": " + got.error);
    if (!manifest->parse(text, &wrong))
        return manifestEntry.name + " is unreadable: " + wrong;
    if (!(wrong = judgeManifest(*manifest)).empty())
        return wrong;

    for (const MediaManifest::Entry& entry : manifest->entries()) {
        if (MediaManifest::isSound(entry) || !required(entry.name))
            continue;
        if (!(wrong = findMember(archive, index, entry.name, &member, &size)).empty())
            return wrong;
        // What the directory claims decides nothing by itself: it is compared, then the
        // member is read, never past the manifest's size.
        if (size != entry.size)
            return wrongSize(entry, size);
        const Streamed read = streamMember(archive, member, entry.size, ignoreBytes);
        if ((interrupted_ = read.interrupted))
            return "";
        if (!read.error.empty())
            return entry.name + " cannot be read: " + read.error;
        if (read.bytes != entry.size)
            return wrongSize(entry, read.bytes);
        if (read.crc != entry.crc)
            return withCrc(entry.name, read.crc, entry.crc);
    }
    return "";
}

std::string MediaCheck::judgeManifest(const MediaManifest& manifest) const {
    const std::string name = MediaManifest::kFileName;
    for (const std::string& needed : required_) {
        const auto& entries = manifest.entries();
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&needed](const MediaManifest::Entry& e) { return e.name == needed; });
        if (entry == entries.end())
            return name + " leaves out " + needed;
        if (entry->size > maxFileBytes_)
            return name + " gives " + needed + " " + std::to_string(entry->size) + " bytes, more than any media file (" +
                   std::to_string(maxFileBytes_) + ")";
    }
    return "";
}

void MediaCheck::checkSounds(const MediaManifest& manifest) {
    const size_t prefix = std::string(MediaManifest::kSoundFolder).size();
    for (const MediaManifest::Entry& entry : manifest.entries()) {
        if (!MediaManifest::isSound(entry) || !required(entry.name))
            continue;
        const std::string path = soundFolder_ + "/" + entry.name.substr(prefix);
        // Non-blocking: a FIFO in a sound's place must not stall the start.
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat info;
        std::string wrong;
        if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            wrong = entry.name + " is missing";
        } else if (static_cast<uint64_t>(info.st_size) != entry.size) {
            wrong = wrongSize(entry, static_cast<uint64_t>(info.st_size)); // the file system's size, not read
        } else {
            const Streamed read = streamBounded(
                [fd](char* buffer, uint64_t size, std::string* error) -> int64_t {
                    ssize_t n;
                    while ((n = ::read(fd, buffer, size)) < 0 && errno == EINTR) {
                    }
                    if (n < 0)
                        *error = std::strerror(errno);
                    return n;
                },
                entry.size, ignoreBytes);
            if ((interrupted_ = read.interrupted)) {
                close(fd);
                return;
            }
            if (!read.error.empty())
                wrong = entry.name + " cannot be read: " + read.error;
            else if (read.bytes != entry.size)
                wrong = wrongSize(entry, read.bytes);
            else if (read.crc != entry.crc)
                wrong = withCrc(entry.name, read.crc, entry.crc);
        }
        if (fd >= 0)
            close(fd);
        if (!wrong.empty())
            badSounds_.push_back({entry.name, wrong + "; that sound stays silent (" + kRemedy + ")."});
    }
}
