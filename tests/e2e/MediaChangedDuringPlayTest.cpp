// media.zip changed under the running game, as a player updating or cleaning up the game's
// folder might: the game was served the bytes it judged at the start, so it plays on with
// every asset, those it loads only once a game starts included, and says nothing about it.
// The same for files, links and FIFOs named like assets in the folder the game runs in (which
// is also its current folder), put there before the start or during play, and for a sound
// file replaced at the title: nothing of them reaches the screen or the speakers, nothing of
// them holds the start.
#include "GameProcess.h"
#include "TestDevices.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using testsupport::ExitStatus;
using testsupport::GameProcess;
namespace fs = std::filesystem;

namespace {

constexpr double kStartSeconds = 30.0; // launch until the title screen is drawn (llvmpipe)
constexpr double kExitSeconds = 20.0;
constexpr auto kPlay = std::chrono::seconds(4); // people are thrown, the HUD is drawn

// Pictures of pure magenta, a colour none of the game's art has, in the formats the game's
// pictures come in, written once into a folder of their own: "magenta.png" and so on.
const fs::path& magentaPictures() {
    static const fs::path dir = [] {
        const fs::path made = testsupport::makeScratchDirectory("gorvane-magenta");
        irr::IrrlichtDevice* device = testsupport::createTestDevice(irr::video::EDT_NULL, false);
        irr::video::IVideoDriver* driver = device->getVideoDriver();
        irr::video::IImage* image =
            driver->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2d<irr::u32>(64, 64));
        image->fill(irr::video::SColor(255, 255, 0, 255));
        for (const char* name : {"magenta.png", "magenta.jpg", "magenta.tga"})
            EXPECT_TRUE(driver->writeImageToFile(image, (made / name).c_str())) << name;
        image->drop();
        device->drop();
        mkfifo((made / "fifo").c_str(), 0600);
        std::atexit([] { fs::remove_all(magentaPictures()); });
        return made;
    }();
    return dir;
}

// Magenta, or a picture tinted by it (the walls' detail map adds it to the bricks).
int magentaPixels(const testsupport::Screenshot& shot) {
    return shot.count([](irr::video::SColor c) { return c.getRed() > 150 && c.getGreen() < 40 && c.getBlue() > 140; });
}

void link(const fs::path& target, const fs::path& at) {
    fs::create_directories(at.parent_path());
    fs::create_symlink(target, at);
}

struct Change {
    const char* name;
    // On the run folder: before the start (may be null), then once the title is drawn.
    std::function<void(const fs::path&)> before;
    std::function<void(const fs::path&)> atTitle;
};

void PrintTo(const Change& c, std::ostream* out) { *out << c.name; }

class MediaChangedDuringPlayTest : public ::testing::TestWithParam<Change> {};

TEST_P(MediaChangedDuringPlayTest, TheGamePlaysOnWithEveryAssetAndSaysNothing) {
    magentaPictures();
    GameProcess game;
    if (GetParam().before)
        GetParam().before(game.dir());
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.findAndFocusWindow(kStartSeconds).valid()) << "no window; the game " << game.lastExit().describe();
    ASSERT_TRUE(game.waitForText("log.txt", "FPS: ", kStartSeconds)) << "no title frame";
    EXPECT_LT(magentaPixels(game.screenshot("title.png")), 50) << "a picture from the folder is on the title";
    // From here on the game loads only on first use: the crosshair, the HUD's shells, the
    // canvases' pictures, the room behind a window a person is thrown from.
    const std::string logBefore = game.readFile("log.txt");
    GetParam().atTitle(game.dir());

    ASSERT_TRUE(testsupport::moveMouse(512, 200));
    ASSERT_TRUE(testsupport::clickMouse()); // a game starts
    for (int shot = 0; shot < 3; ++shot)
        ASSERT_TRUE(testsupport::clickMouse());
    std::this_thread::sleep_for(kPlay);
    ASSERT_TRUE(game.running()) << "the game " << game.lastExit().describe();
    EXPECT_LT(magentaPixels(game.screenshot("play.png")), 50) << "a picture from the folder is in play";
    ASSERT_TRUE(testsupport::pressKey("Escape")); // to the title screen
    ASSERT_TRUE(testsupport::pressKey("Escape")); // out
    const ExitStatus status = game.waitForExit(kExitSeconds);
    EXPECT_TRUE(status.exited && !status.timedOut && status.code == 0) << status.describe();

    EXPECT_EQ(game.readFile("errlog.txt"), "");
    // The engine writes a line into log.txt for every file it cannot load.
    const std::string log = game.readFile("log.txt");
    EXPECT_EQ(log.find("Could not"), std::string::npos) << log;
    EXPECT_GT(log.size(), logBefore.size()) << "frames were drawn after the change";
}

void nothing(const fs::path&) {}

INSTANTIATE_TEST_SUITE_P(
    Media, MediaChangedDuringPlayTest,
    ::testing::Values(
        Change{"Truncated", nullptr, [](const fs::path& dir) { fs::resize_file(dir / "media.zip", 1000); }},
        Change{"Zeroed", nullptr,
               [](const fs::path& dir) {
                   const fs::path zip = dir / "media.zip";
                   std::ofstream(zip, std::ios::binary | std::ios::in) << std::string(fs::file_size(zip), '\0');
               }},
        Change{"Replaced", nullptr,
               [](const fs::path& dir) {
                   fs::remove(dir / "media.zip");
                   std::ofstream(dir / "media.zip", std::ios::binary) << "not the archive the game judged";
               }},
        Change{"Deleted", nullptr, [](const fs::path& dir) { fs::remove(dir / "media.zip"); }},
        // The title asks for media/intro.png.
        Change{"TitlePictureLinkedInAMediaFolder",
               [](const fs::path& dir) { link(magentaPictures() / "magenta.png", dir / "media/intro.png"); }, nothing},
        Change{"WallPictureLinkedBesideTheArchive", // the room's detail map
               [](const fs::path& dir) { link(magentaPictures() / "magenta.jpg", dir / "wall3.jpg"); }, nothing},
        Change{"TitlePictureLinkedToAFifo",
               [](const fs::path& dir) {
                   link(magentaPictures() / "fifo", dir / "media/intro.png");
                   link(magentaPictures() / "fifo", dir / "intro.png");
               },
               nothing},
        Change{"CrosshairLinkedAtTheTitle", nullptr, // first loaded once a game starts
               [](const fs::path& dir) { link(magentaPictures() / "magenta.tga", dir / "crosshair.tga"); }},
        Change{"ShotSoundReplacedAtTheTitle", nullptr, // first played once a game starts
               [](const fs::path& dir) {
                   std::ofstream(dir / "sfx/shotgun2.wav", std::ios::binary | std::ios::trunc) << "not a sound";
               }}),
    [](const ::testing::TestParamInfo<Change>& info) { return info.param.name; });

} // namespace
