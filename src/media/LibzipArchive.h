#pragma once
// media.zip as the engine sees it once mounted: only the members the start-up check judged,
// read through the archive the check opened (ZipDirectory), so the engine's own zip reader
// never parses the file. Names are found as a mounted archive's are with case and folders
// ignored ("media/Intro.png" finds intro.png). Each open reads the member again through a
// small buffer, never past the manifest's size, and serves it only when its size and CRC-32
// are still the manifest's; anything else is not found, and errlog.txt says why.
#include "MediaManifest.h"
#include "ZipDirectory.h"

#include <irrlicht.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class MediaCheck;

class LibzipArchive : public irr::io::IFileArchive {
public:
    // members: what may be served, with the size and CRC each must have. fileSystem makes
    // the file list and the memory files; it owns the archive once mounted, so it is not
    // grabbed.
    LibzipArchive(std::unique_ptr<ZipDirectory> archive, const std::vector<MediaManifest::Entry>& members,
                  const irr::io::path& archivePath, irr::io::IFileSystem* fileSystem);
    ~LibzipArchive() override;

    // Mounts what a passed check judged (MediaCheck::takeArchive); false when there is
    // nothing to mount.
    static bool mount(MediaCheck& media, irr::io::IFileSystem* fileSystem);

    irr::io::IReadFile* createAndOpenFile(const irr::io::path& filename) override;
    irr::io::IReadFile* createAndOpenFile(irr::u32 index) override;
    const irr::io::IFileList* getFileList() const override { return fileList_; }
    irr::io::E_FILE_ARCHIVE_TYPE getType() const override { return irr::io::EFAT_ZIP; }

private:
    std::unique_ptr<ZipDirectory> archive_;
    std::map<std::string, MediaManifest::Entry> members_; // by ZipDirectory::lookupKey
    irr::io::IFileSystem* fileSystem_;
    irr::io::IFileList* fileList_;
};
