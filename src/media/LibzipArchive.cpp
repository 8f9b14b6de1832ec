/*
 * Serves archive members to the engine as memory files, reading and checking a member anew at each
 * open. mount() builds the object and registers it with the file system, while the constructor
 * fills a map and a file list under the same lookup keys. Opening by index becomes opening by
 * name, which finds the manifest entry in the map, reads the member through archive_ into a new
 * buffer and hands that over only if size and CRC-32 match.
 */
#include "LibzipArchive.h"

#include "MediaCheck.h"

#include <cstdio>
#include <cstring>

using namespace irr;

namespace {

bool never() { return false; }

} // namespace

LibzipArchive::LibzipArchive(std::unique_ptr<ZipDirectory> archive, const std::vector<MediaManifest::Entry>& members,
                             const io::path& archivePath, io::IFileSystem* fileSystem)
    : archive_(std::move(archive)), fileSystem_(fileSystem),
      fileList_(fileSystem->createEmptyFileList(fileSystem->getAbsolutePath(archivePath), true, true)) {
    for (const MediaManifest::Entry& entry : members) {
        const std::string key = ZipDirectory::lookupKey(entry.name);
        // The first entry for a key wins. A later one with the same key enters neither the map nor
        // the list, so the two stay in step.
        if (members_.emplace(key, entry).second)
            fileList_->addItem(key.c_str(), 0, static_cast<u32>(entry.size), false, 0);
    }
    // The engine's lookups in the list are binary searches.
    fileList_->sort();
}

LibzipArchive::~LibzipArchive() { fileList_->drop(); }

bool LibzipArchive::mount(MediaCheck& media, io::IFileSystem* fileSystem) {
    std::unique_ptr<ZipDirectory> archive = media.takeArchive();
    if (!archive)
        return false;
    LibzipArchive* mounted =
        new LibzipArchive(std::move(archive), media.judgedMembers(), media.archivePath().c_str(), fileSystem);
    // This engine version takes over the reference without a grab of its own, and drops it
    // when the file system goes.
    if (fileSystem->addFileArchive(mounted))
        return true;
    // The reference from new is still held here; dropping it destroys the object, and with it the
    // list and the ZipDirectory.
    mounted->drop();
    return false;
}

io::IReadFile* LibzipArchive::createAndOpenFile(const io::path& filename) {
    const std::string key = ZipDirectory::lookupKey(filename.c_str());
    const auto found = members_.find(key);
    uint64_t member = 0, size = 0;
    if (found == members_.end() || !archive_ || !archive_->find(key, &member, &size))
        return nullptr;
    const MediaManifest::Entry& entry = found->second;
    // Released by the memory file, with delete[].
    c8* bytes = new c8[entry.size];
    uint64_t at = 0;
    const BoundedRead got = archive_->read(
        member, entry.size,
        [bytes, &at, &entry](const char* chunk, size_t n) {
            // A chunk that would pass the end is not copied, yet the count still advances: with a
            // size of 10 and 8 bytes in, a chunk of 3 makes 11 and is left out.
            if (at + n <= entry.size)
                std::memcpy(bytes + at, chunk, n);
            at += n;
        },
        never);
    // A short read leaves the buffer's tail unset, so the byte count must match too. No memory
    // file owns the buffer yet, hence the delete[] here.
    if (!got.error.empty() || got.bytes != entry.size || got.crc != entry.crc) {
        delete[] bytes;
        // The file changed under the running game; the asset's user meets its absence.
        const std::string what = got.error.empty() ? "differs from the one judged at the start" : got.error;
        std::fprintf(stderr, "Gorvane: media.zip changed while the game ran: %s %s; it is not loaded.\n",
                     entry.name.c_str(), what.c_str());
        return nullptr;
    }
    return fileSystem_->createMemoryReadFile(bytes, static_cast<s32>(entry.size), key.c_str(), true);
}

io::IReadFile* LibzipArchive::createAndOpenFile(u32 index) {
    return index < fileList_->getFileCount() ? createAndOpenFile(fileList_->getFileName(index)) : nullptr;
}
