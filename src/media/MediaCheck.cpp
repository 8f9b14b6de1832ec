#include "MediaCheck.h"

#include "GameAssets.h"
#include "MediaManifest.h"
#include "platform/QuitSignals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

const char* const kRemedy = "run ./play.sh to regenerate it";
// The manifest is a few kilobytes; anything much larger is not ours and is not read.
constexpr uint64_t kMaxManifestBytes = 1 << 20;

std::string withCrc(const std::string& name, uint32_t crc, uint32_t expected) {
    char text[64];
    std::snprintf(text, sizeof text, " has CRC-32 %08" PRIx32 ", not %08" PRIx32, crc, expected);
    return name + text;
}

std::string wrongSize(const MediaManifest::Entry& entry, uint64_t size) {
    return entry.name + " is " + std::to_string(size) + " bytes, not " + std::to_string(entry.size);
}

// Appends the open file's bytes to *bytes, never past limit + 1 in all (one byte more than
// allowed is enough to say the file is too long), with their CRC; a quit signal ends it as
// interrupted.
BoundedRead readFile(int fd, uint64_t limit, std::string* bytes) {
    return BoundedRead::run(
        [fd](char* buffer, uint64_t size, std::string* error) -> int64_t {
            ssize_t n;
            while ((n = ::read(fd, buffer, size)) < 0 && errno == EINTR) {
            }
            if (n < 0)
                *error = std::strerror(errno);
            return n;
        },
        limit, [bytes](const char* chunk, size_t n) { bytes->append(chunk, n); }, QuitSignals::requested);
}

// The member the game would find under that name; what is wrong otherwise.
std::string findMember(const ZipDirectory& archive, const std::string& name, uint64_t* member, uint64_t* size) {
    return archive.find(name, member, size) ? "" : name + " is missing";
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

void (*MediaCheck::afterArchiveRead)() = nullptr;

bool MediaCheck::readArchive(std::string* bytes) {
    // Non-blocking: a FIFO in its place must not stall the start. This one open file is read
    // once, whatever happens to the name meanwhile, and closed before anything is judged.
    const int fd = open(archivePath_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            problem_ = archivePath_ + " is missing: start the game from its media folder, or " + kRemedy + ".";
        else
            problem_ = archivePath_ + " cannot be read: " + std::strerror(errno) + ".";
        return false;
    }
    struct stat info;
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const uint64_t cap = GameAssets::kMaxArchiveBytes;
    if (!regular || info.st_size == 0 || static_cast<uint64_t>(info.st_size) > cap) {
        close(fd);
        // A folder would mount as an empty one, a FIFO would block.
        return failArchive(!regular           ? "is not a file"
                           : info.st_size == 0 ? "is empty"
                                               : "is " + std::to_string(info.st_size) +
                                                     " bytes, more than the game's media could be (" +
                                                     std::to_string(cap) + ")");
    }
    // What the read gives is what is judged, even if the file grows or shrinks meanwhile.
    bytes->reserve(static_cast<size_t>(info.st_size) + 1);
    const BoundedRead read = readFile(fd, cap, bytes);
    close(fd);
    if ((interrupted_ = read.interrupted))
        return false;
    if (!read.error.empty())
        return failArchive("cannot be read: " + read.error);
    if (bytes->size() > cap)
        return failArchive("grew past " + std::to_string(cap) + " bytes while it was read");
    if (bytes->empty())
        return failArchive("is empty");
    return true;
}

bool MediaCheck::run() {
    problem_.clear();
    interrupted_ = false;
    badSounds_.clear();
    judged_.clear();
    sounds_.clear();
    std::string bytes;
    if (!readArchive(&bytes))
        return false;
    if (afterArchiveRead)
        afterArchiveRead();
    std::string wrong;
    std::unique_ptr<ZipDirectory> archive = ZipDirectory::open(bytes, GameAssets::kMaxArchiveMembers, &wrong);
    if (!archive)
        return failArchive("is damaged: " + wrong);
    MediaManifest manifest;
    wrong = judgeArchive(*archive, &manifest);
    archive.reset(); // what was judged is in judged_; the archive's bytes go with `bytes`
    if (interrupted_ || !wrong.empty()) {
        judged_.clear();
        return interrupted_ ? false : failArchive("is damaged: " + wrong);
    }
    checkSounds(manifest);
    if (interrupted_) {
        judged_.clear();
        sounds_.clear();
        return false;
    }
    return true;
}

std::string MediaCheck::judgeArchive(const ZipDirectory& archive, MediaManifest* manifest) {
    const MediaManifest::Entry manifestEntry{MediaManifest::kFileName, 0, 0};
    uint64_t member = 0, size = 0;
    std::string wrong = findMember(archive, manifestEntry.name, &member, &size);
    if (!wrong.empty())
        return wrong;
    std::string text;
    const BoundedRead got =
        size > kMaxManifestBytes
            ? BoundedRead{}
            : archive.read(member, kMaxManifestBytes, [&text](const char* bytes, size_t n) { text.append(bytes, n); },
                           QuitSignals::requested);
    if ((interrupted_ = got.interrupted))
        return "";
    if (!got.error.empty())
        return manifestEntry.name + " " + got.error;
    if (size > kMaxManifestBytes || got.bytes != size)
        return manifestEntry.name + " cannot be read";
    if (!manifest->parse(text, &wrong))
        return manifestEntry.name + " is unreadable: " + wrong;
    if (!(wrong = judgeManifest(*manifest)).empty())
        return wrong;

    for (const MediaManifest::Entry& entry : manifest->entries()) {
        if (MediaManifest::isSound(entry) || !required(entry.name))
            continue;
        if (!(wrong = findMember(archive, entry.name, &member, &size)).empty())
            return wrong;
        // What the directory claims decides nothing by itself: it is compared, then the
        // member is read, never past the manifest's size, into the bytes the game is served.
        if (size != entry.size)
            return wrongSize(entry, size);
        judged_.push_back({entry, std::string()});
        std::string& bytes = judged_.back().bytes;
        bytes.reserve(entry.size);
        const BoundedRead read = archive.read(
            member, entry.size, [&bytes](const char* chunk, size_t n) { bytes.append(chunk, n); },
            QuitSignals::requested);
        if ((interrupted_ = read.interrupted))
            return "";
        if (!read.error.empty())
            return entry.name + " " + read.error;
        if (read.bytes != entry.size)
            return wrongSize(entry, read.bytes);
        if (read.crc != entry.crc)
            return withCrc(entry.name, read.crc, entry.crc);
    }
    return "";
}

std::string MediaCheck::judgeManifest(const MediaManifest& manifest) const {
    const std::string name = MediaManifest::kFileName;
    uint64_t total = 0;
    for (const std::string& needed : required_) {
        const auto& entries = manifest.entries();
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&needed](const MediaManifest::Entry& e) { return e.name == needed; });
        if (entry == entries.end())
            return name + " leaves out " + needed;
        if (entry->size > maxFileBytes_)
            return name + " gives " + needed + " " + std::to_string(entry->size) + " bytes, more than any media file (" +
                   std::to_string(maxFileBytes_) + ")";
        total += entry->size;
    }
    // All of them are kept in memory to be served.
    if (total > GameAssets::kMaxMediaBytes)
        return name + " gives the game's media " + std::to_string(total) + " bytes in all, more than they could hold (" +
               std::to_string(GameAssets::kMaxMediaBytes) + ")";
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
            std::string bytes;
            bytes.reserve(entry.size + 1);
            const BoundedRead read = readFile(fd, entry.size, &bytes);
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
            else
                sounds_.push_back({entry, std::move(bytes)});
        }
        if (fd >= 0)
            close(fd);
        if (!wrong.empty())
            badSounds_.push_back({entry.name, wrong + "; that sound stays silent (" + kRemedy + ")."});
    }
}
