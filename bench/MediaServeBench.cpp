// What the game's media cost from the start to the first use of each: the check of media.zip
// and sfx/, the mount of the judged bytes on a NULL device, and every asset of the game's list
// but the sounds opened once through the engine's file system and read whole, as the preload
// and first uses do. Runs once, for counting instructions (callgrind) or memory (massif,
// /usr/bin/time); prints what it served. No display needed.
// Run: valgrind --tool=callgrind build/bench/MediaServeBench
#include "TestDevices.h"
#include "media/GameAssets.h"
#include "media/JudgedArchive.h"
#include "media/MediaCheck.h"

#include <irrlicht.h>

#include <cstdio>
#include <vector>

using namespace irr;

int main() {
    SIrrlichtCreationParameters params;
    params.DriverType = video::EDT_NULL;
    params.LoggingLevel = ELL_NONE;
    IrrlichtDevice* device = createDeviceEx(params);
    if (!device)
        return 1;
    MediaCheck media(testsupport::mediaPath("media.zip"), testsupport::mediaPath("sfx"));
    if (!media.run() || !JudgedArchive::mount(media, device->getFileSystem())) {
        std::fprintf(stderr, "the check failed: %s\n", media.problem().c_str());
        return 1;
    }
    size_t files = 0, bytes = 0;
    std::vector<char> buffer;
    for (const GameAssets::Asset& asset : GameAssets::all()) {
        if (asset.kind == GameAssets::Kind::Sound)
            continue;
        io::IReadFile* file = device->getFileSystem()->createAndOpenFile(asset.name);
        if (!file) {
            std::fprintf(stderr, "%s is not served\n", asset.name);
            return 1;
        }
        buffer.resize(static_cast<size_t>(file->getSize()));
        bytes += static_cast<size_t>(file->read(buffer.data(), static_cast<u32>(buffer.size())));
        ++files;
        file->drop();
    }
    std::printf("%zu assets served, %zu bytes\n", files, bytes);
    device->drop();
    return 0;
}
