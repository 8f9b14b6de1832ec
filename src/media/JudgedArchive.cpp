#include "JudgedArchive.h"

#include "ZipDirectory.h"

#include <cstring>

using namespace irr;

JudgedArchive::JudgedArchive(std::vector<MediaCheck::JudgedMember> members, const io::path& archivePath,
                             io::IFileSystem* fileSystem)
    : fileSystem_(fileSystem),
      // The name as given: the engine would resolve an absolute one on the disk.
      fileList_(fileSystem->createEmptyFileList(archivePath, true, true)) {
    for (MediaCheck::JudgedMember& member : members) {
        const std::string key = ZipDirectory::lookupKey(member.entry.name);
        const u32 size = static_cast<u32>(member.bytes.size());
        if (members_.emplace(key, std::move(member)).second)
            fileList_->addItem(key.c_str(), 0, size, false, 0);
    }
    // The engine's lookups in the list are binary searches.
    fileList_->sort();
}

JudgedArchive::~JudgedArchive() { fileList_->drop(); }

bool JudgedArchive::mount(MediaCheck& media, io::IFileSystem* fileSystem) {
    std::vector<MediaCheck::JudgedMember> judged = media.takeJudged();
    if (judged.empty())
        return false;
    JudgedArchive* mounted = new JudgedArchive(std::move(judged), media.archivePath().c_str(), fileSystem);
    // This engine version takes over the reference without a grab of its own, and drops it
    // when the file system goes.
    if (fileSystem->addFileArchive(mounted))
        return true;
    mounted->drop();
    return false;
}

io::IReadFile* JudgedArchive::createAndOpenFile(const io::path& filename) {
    // The engine's guess at an absolute name ends in '/' when the name resolves nowhere on the
    // disk ("intro.png/"): it is still that member, and asked here before any disk is.
    std::string name = filename.c_str();
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    const std::string key = ZipDirectory::lookupKey(name);
    const auto found = members_.find(key);
    if (found == members_.end())
        return nullptr;
    const std::string& bytes = found->second.bytes;
    // Released by the memory file, with delete[].
    c8* copy = new c8[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    return fileSystem_->createMemoryReadFile(copy, static_cast<s32>(bytes.size()), key.c_str(), true);
}

io::IReadFile* JudgedArchive::createAndOpenFile(u32 index) {
    return index < fileList_->getFileCount() ? createAndOpenFile(fileList_->getFileName(index)) : nullptr;
}
