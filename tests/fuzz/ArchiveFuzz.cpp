// The archive as the game reads it: the check, then the game's own archive of the judged
// bytes mounted on a NULL device, and every asset of the game's list opened through the
// engine's file system. What the check passed must be served whole: the manifest's size and
// CRC-32, for every asset.
#include "FuzzFiles.h"
#include "media/GameAssets.h"
#include "media/JudgedArchive.h"
#include "media/MediaCheck.h"

#include <irrlicht.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace irr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFile archive("media.zip");
    static IrrlichtDevice* device = [] {
        SIrrlichtCreationParameters params;
        params.DriverType = video::EDT_NULL;
        params.LoggingLevel = ELL_NONE;
        return createDeviceEx(params);
    }();
    MediaCheck media(archive.hold(data, size), GORVANE_FUZZ_SOUNDS);
    if (!media.run())
        return 0;
    io::IFileSystem* files = device->getFileSystem();
    std::vector<MediaManifest::Entry> judged;
    for (const MediaCheck::JudgedMember& member : media.judged())
        judged.push_back(member.entry);
    if (!JudgedArchive::mount(media, files))
        std::abort();
    for (const GameAssets::Asset& asset : GameAssets::all()) {
        if (asset.kind == GameAssets::Kind::Sound)
            continue;
        const MediaManifest::Entry* entry = nullptr;
        for (const MediaManifest::Entry& e : judged)
            if (e.name == asset.name)
                entry = &e;
        io::IReadFile* file = files->createAndOpenFile(asset.name);
        if (!entry || !file)
            std::abort();
        std::vector<char> bytes(static_cast<size_t>(file->getSize()));
        const s32 read = file->read(bytes.data(), static_cast<u32>(bytes.size()));
        file->drop();
        if (bytes.size() != entry->size || read != static_cast<s32>(bytes.size()) ||
            MediaManifest::crcOf(bytes.data(), bytes.size()) != entry->crc)
            std::abort();
    }
    files->removeFileArchive(files->getFileArchiveCount() - 1);
    return 0;
}
