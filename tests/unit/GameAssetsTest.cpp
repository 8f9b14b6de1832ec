// The game's one list of the media it loads, held to the sources that load them, to what the
// engine loads on their behalf and to the media mediagen writes.
#include "media/GameAssets.h"
#include "media/MediaManifest.h"
#include "TestDevices.h"
#include "ZipFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;
using Kind = GameAssets::Kind;
using testsupport::ZipMembers;

namespace {

// How the engine finds an archive member: by base name, ignoring case. Sounds keep their path.
std::string assetKey(const std::string& name) {
    if (name.rfind(MediaManifest::kSoundFolder, 0) == 0)
        return name;
    std::string key = name.substr(name.rfind('/') + 1);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return key;
}

std::set<std::string> tableKeys(bool (*wanted)(const GameAssets::Asset&)) {
    std::set<std::string> keys;
    for (const GameAssets::Asset& asset : GameAssets::all())
        if (wanted(asset))
            keys.insert(assetKey(asset.name));
    return keys;
}

bool namedInSources(const GameAssets::Asset& asset) { return asset.kind != Kind::Referenced; }
bool referenced(const GameAssets::Asset& asset) { return asset.kind == Kind::Referenced; }

// Every quoted media file name in the game's sources, but the table's own file.
std::set<std::string> namesInSources() {
    const std::regex quoted("\"([A-Za-z0-9_./-]+\\.(b3d|x|png|tga|jpg|bmp|xml|wav|ogg))\"");
    std::set<std::string> names;
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(GORVANE_SOURCE_DIR "/src")) {
        const std::string ext = file.path().extension().string();
        if ((ext != ".cpp" && ext != ".h") || file.path().filename() == "GameAssets.cpp")
            continue;
        std::ifstream in(file.path());
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        for (std::sregex_iterator match(text.begin(), text.end(), quoted), end; match != end; ++match)
            names.insert(assetKey((*match)[1]));
    }
    return names;
}

} // namespace

TEST(GameAssetsTest, TheTableNamesExactlyWhatTheSourcesLoad) {
    const std::set<std::string> inSources = namesInSources();
    ASSERT_GT(inSources.size(), 20u) << "the scan found the game's names";
    EXPECT_EQ(tableKeys(namedInSources), inSources);
}

TEST(GameAssetsTest, NamesAreUniqueAndPreloadsComeFirst) {
    std::set<std::string> seen;
    bool preloading = true;
    for (const GameAssets::Asset& asset : GameAssets::all()) {
        EXPECT_TRUE(seen.insert(assetKey(asset.name)).second) << asset.name << " twice";
        EXPECT_TRUE(asset.preload ? preloading : true) << asset.name << " is preloaded after what is not";
        preloading = preloading && asset.preload;
        EXPECT_FALSE(asset.preload && (asset.kind == Kind::Sound || asset.kind == Kind::Image || asset.kind == Kind::Referenced)) << asset.name;
    }
}

// What the engine loads for the meshes and fonts of the table: exactly its Referenced rows.
class GameAssetsEngineTest : public testsupport::NullDeviceTest {};

TEST_F(GameAssetsEngineTest, ReferencedRowsAreWhatTheEngineLoadsForMeshesAndFonts) {
    for (const GameAssets::Asset& asset : GameAssets::all()) {
        if (asset.kind == Kind::Mesh) {
            EXPECT_NE(smgr->getMesh(asset.name), nullptr) << asset.name;
        } else if (asset.kind == Kind::Font) {
            EXPECT_NE(guienv->getFont(asset.name), nullptr) << asset.name;
        }
    }
    std::set<std::string> loaded;
    for (irr::u32 i = 0; i < driver->getTextureCount(); ++i) {
        const std::string name = driver->getTextureByIndex(i)->getName().getPath().c_str();
        if (name[0] != '#') // the engine's own, such as its built-in font
            loaded.insert(assetKey(name));
    }
    for (const GameAssets::Asset& asset : GameAssets::all())
        if (asset.kind == Kind::Font)
            loaded.erase(assetKey(asset.name)); // a bitmap font is its own picture
    EXPECT_EQ(loaded, tableKeys(referenced));
}

// The caps leave room to grow, and what mediagen writes lists every asset.
TEST(GameAssetsTest, GeneratedMediaFitTheCapsAndListEveryAsset) {
    ZipMembers members = testsupport::readZip(testsupport::mediaPath("media.zip"));
    MediaManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.parse(members[MediaManifest::kFileName], &error)) << error;
    uint64_t largest = 0, total = 0;
    std::set<std::string> listed;
    for (const MediaManifest::Entry& entry : manifest.entries()) {
        largest = std::max(largest, entry.size);
        total += entry.size;
        listed.insert(entry.name);
    }
    EXPECT_GE(GameAssets::kMaxFileBytes, 2 * largest) << "raise the cap: media grew";
    EXPECT_GE(GameAssets::kMaxArchiveMembers, 10 * members.size());
    EXPECT_GE(GameAssets::kMaxArchiveBytes, 10 * fs::file_size(testsupport::mediaPath("media.zip")));
    EXPECT_GE(GameAssets::kMaxMediaBytes, 4 * total);
    for (const GameAssets::Asset& asset : GameAssets::all())
        EXPECT_EQ(listed.count(asset.name), 1u) << asset.name;
}
