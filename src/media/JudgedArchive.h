#pragma once
// media.zip as the engine sees it once mounted: only the members the start-up check judged,
// served from the bytes the check read and compared with the manifest, so the engine's own
// zip reader never parses the file and nothing is read from it again. Replaced, cut short
// or deleted while the game runs, it changes nothing. Names are found as a mounted archive's
// are with case and folders ignored ("media/Intro.png" finds intro.png).
#include "MediaCheck.h"

#include <irrlicht.h>

#include <map>
#include <string>
#include <vector>

class JudgedArchive : public irr::io::IFileArchive {
public:
    // members: what may be served, each with its bytes. fileSystem makes the file list and
    // the memory files; it owns the archive once mounted, so it is not grabbed.
    JudgedArchive(std::vector<MediaCheck::JudgedMember> members, const irr::io::path& archivePath,
                  irr::io::IFileSystem* fileSystem);
    ~JudgedArchive() override;

    // Mounts what a passed check judged (MediaCheck::takeJudged); false when there is
    // nothing to mount.
    static bool mount(MediaCheck& media, irr::io::IFileSystem* fileSystem);

    // Each open is a memory file holding its own copy of the member, so it may outlive the
    // archive.
    irr::io::IReadFile* createAndOpenFile(const irr::io::path& filename) override;
    irr::io::IReadFile* createAndOpenFile(irr::u32 index) override;
    const irr::io::IFileList* getFileList() const override { return fileList_; }
    irr::io::E_FILE_ARCHIVE_TYPE getType() const override { return irr::io::EFAT_ZIP; }

private:
    std::map<std::string, MediaCheck::JudgedMember> members_; // by ZipDirectory::lookupKey
    irr::io::IFileSystem* fileSystem_;
    irr::io::IFileList* fileList_;
};
