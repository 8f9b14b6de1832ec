#include "MediaCheck.h"

#include "MediaManifest.h"

#include <irrlicht.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

using namespace irr;
namespace fs = std::filesystem;

namespace {

const char* const kRemedy = "run ./play.sh to regenerate it";
// The manifest is a few kilobytes; anything much larger is not ours and is not read.
const u32 kMaxManifestBytes = 1 << 20;

// What is wrong with a file of the manifest given its size and, when it could be read, its
// bytes; empty when it matches.
std::string mismatch(const MediaManifest::Entry& entry, uint64_t size, const std::string* bytes) {
    if (size != entry.size)
        return entry.name + " is " + std::to_string(size) + " bytes, not " + std::to_string(entry.size);
    if (!bytes)
        return entry.name + " cannot be read";
    const uint32_t crc = MediaManifest::crcOf(*bytes);
    if (crc == entry.crc)
        return "";
    char text[64];
    std::snprintf(text, sizeof text, " has CRC-32 %08" PRIx32 ", not %08" PRIx32, crc, entry.crc);
    return entry.name + text;
}

// A member of the archive as its directory lists it.
struct Member {
    bool found = false;
    u32 index = 0;
    u32 size = 0; // bytes, as the directory claims
};

Member findMember(io::IFileArchive* archive, const std::string& name) {
    const io::IFileList* list = archive->getFileList();
    const s32 index = list->findFile(name.c_str());
    if (index < 0)
        return {};
    return {true, static_cast<u32>(index), list->getFileSize(static_cast<u32>(index))};
}

// The member's bytes through the engine's zip reader; false when it cannot be read whole.
bool readMember(io::IFileArchive* archive, const Member& member, std::string* bytes) {
    io::IReadFile* file = archive->createAndOpenFile(member.index);
    if (!file)
        return false;
    bytes->assign(member.size, '\0');
    const bool whole = member.size == 0 || file->read(&(*bytes)[0], member.size) == static_cast<s32>(member.size);
    file->drop();
    return whole;
}

// Reads the manifest out of the archive; what is wrong, or empty.
std::string readManifest(io::IFileArchive* archive, MediaManifest* manifest) {
    const std::string name = MediaManifest::kFileName;
    const Member member = findMember(archive, name);
    if (!member.found)
        return name + " is missing";
    std::string text, why;
    if (member.size > kMaxManifestBytes || !readMember(archive, member, &text))
        return name + " cannot be read";
    if (!manifest->parse(text, &why))
        return name + " is unreadable: " + why;
    return "";
}

// The first archive member of the manifest that is missing or differs, described; or empty.
std::string firstBadMember(io::IFileArchive* archive, const MediaManifest& manifest) {
    for (const MediaManifest::Entry& entry : manifest.entries()) {
        if (MediaManifest::isSound(entry))
            continue;
        const Member member = findMember(archive, entry.name);
        if (!member.found)
            return entry.name + " is missing";
        // The reader allocates what the member claims: read only what has the expected size.
        std::string bytes;
        const bool read = member.size == entry.size && readMember(archive, member, &bytes);
        const std::string wrong = mismatch(entry, member.size, read ? &bytes : nullptr);
        if (!wrong.empty())
            return wrong;
    }
    return "";
}

// The file's first `size` bytes; false when it holds fewer.
bool readSoundFile(const std::string& path, uint64_t size, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes->assign(size, '\0');
    return in.read(&(*bytes)[0], static_cast<std::streamsize>(size)).gcount() == static_cast<std::streamsize>(size);
}

} // namespace

MediaCheck::MediaCheck(std::string archivePath, std::string soundFolder)
    : archivePath_(std::move(archivePath)), soundFolder_(std::move(soundFolder)) {}

bool MediaCheck::failArchive(const std::string& what) {
    problem_ = archivePath_ + " " + what + "; " + kRemedy + ".";
    return false;
}

bool MediaCheck::run() {
    problem_.clear();
    badSounds_.clear();
    std::error_code error;
    const fs::file_status status = fs::status(archivePath_, error);
    if (!fs::exists(status)) {
        problem_ = archivePath_ + " is missing: start the game from its media folder, or " + kRemedy + ".";
        return false;
    }
    // Anything but a regular file: a folder would mount as an empty one, a FIFO would block.
    if (!fs::is_regular_file(status))
        return failArchive("is not a file");
    if (fs::file_size(archivePath_, error) == 0)
        return failArchive("is empty");

    SIrrlichtCreationParameters params;
    params.DriverType = video::EDT_NULL;
    params.LoggingLevel = ELL_ERROR;
    IrrlichtDevice* device = createDeviceEx(params);
    if (!device)
        return failArchive("cannot be checked: the engine does not start");
    io::IFileArchive* archive = nullptr;
    device->getFileSystem()->addFileArchive(archivePath_.c_str(), true, true, io::EFAT_ZIP, "", &archive);
    MediaManifest manifest;
    std::string wrong;
    if (!archive || archive->getFileList()->getFileCount() == 0)
        wrong = "it is not a zip archive";
    else if ((wrong = readManifest(archive, &manifest)).empty())
        wrong = firstBadMember(archive, manifest);
    device->drop();
    if (!wrong.empty())
        return failArchive("is damaged: " + wrong);
    checkSounds(manifest);
    return true;
}

void MediaCheck::checkSounds(const MediaManifest& manifest) {
    const size_t prefix = std::string(MediaManifest::kSoundFolder).size();
    for (const MediaManifest::Entry& entry : manifest.entries()) {
        if (!MediaManifest::isSound(entry))
            continue;
        const std::string path = soundFolder_ + "/" + entry.name.substr(prefix);
        std::error_code error;
        std::string wrong;
        if (!fs::is_regular_file(path, error)) {
            wrong = entry.name + " is missing";
        } else {
            const uint64_t size = fs::file_size(path, error);
            std::string bytes;
            const bool read = !error && size == entry.size && readSoundFile(path, size, &bytes);
            wrong = mismatch(entry, size, read ? &bytes : nullptr);
        }
        if (!wrong.empty())
            badSounds_.push_back({entry.name, wrong + "; that sound stays silent (" + kRemedy + ")."});
    }
}
