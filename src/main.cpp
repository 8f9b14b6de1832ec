// Gorvane: start-up and shut-down. Everything the game needs is set up here, then the
// Game object runs the main loop until the window is closed.
#include "Game.h"
#include "LightAndCamera.h"
#include "platform/BareWorkingFolder.h"
#include "platform/ErrorReport.h"
#include "media/GameAssets.h"
#include "platform/GamePaths.h"
#include "desktop/GameWindow.h"
#include "platform/InstanceLock.h"
#include "media/JudgedArchive.h"
#include "media/MediaCheck.h"
#include "platform/QuitSignals.h"
#include "sound/ISoundEngine.h"

#include <irrlicht.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <unistd.h>

using namespace irr;

namespace {

// Differs between launches: the real clock to the nanosecond (the engine timer still reads 0
// here), folded into the seed's width.
unsigned launchSeed() {
    const auto nanoseconds = std::chrono::system_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
    const auto bits = static_cast<unsigned long long>(nanoseconds);
    return static_cast<unsigned>(bits ^ (bits >> 32));
}

SIrrlichtCreationParameters deviceParameters(video::E_DRIVER_TYPE type) {
    SIrrlichtCreationParameters params;
    params.DriverType = type;
    params.WindowSize = core::dimension2d<u32>(1024, 768);
    params.Bits = 32;
    params.ZBufferBits = Picture::kDepthBits;
    // Never the engine's full screen: it switches the screen's mode, and a crash would leave
    // the desktop changed.
    params.Fullscreen = false;
    params.Stencilbuffer = false;
    params.Vsync = false;
    params.EventReceiver = nullptr;
    return params;
}

// OpenGL where it works, else the engine's own software renderer: each in a full-screen
// window of the game's making, else in a 1024x768 window of the engine's. *window is the
// game's window, or null.
IrrlichtDevice* createGameDevice(GameWindow** window) {
    const struct {
        video::E_DRIVER_TYPE driver;
        GameWindow::Renderer renderer;
    } kRenderers[] = {{video::EDT_OPENGL, GameWindow::Renderer::OpenGL},
                      {video::EDT_BURNINGSVIDEO, GameWindow::Renderer::Software}};
    *window = nullptr;
    const char* problem = "the renderers refused it";
    for (const auto& renderer : kRenderers) {
        SIrrlichtCreationParameters params = deviceParameters(renderer.driver);
        GameWindow* made = GameWindow::open(renderer.renderer, params, &problem);
        if (!made)
            continue;
        made->handTo(params);
        IrrlichtDevice* device = createDeviceEx(params);
        GameWindow::endHandOver();
        if (device) {
            *window = made;
            return device;
        }
        delete made;
    }
    for (const auto& renderer : kRenderers)
        if (IrrlichtDevice* device = createDeviceEx(deviceParameters(renderer.driver))) {
            std::fprintf(stderr, "Gorvane: cannot make a full-screen window (%s); playing in a 1024x768 window.\n",
                         problem);
            return device;
        }
    return nullptr;
}

// Through the engine's caches, so later look-ups by name are served from them. False when a
// quit signal cut it short.
bool preloadAssets(scene::ISceneManager* smgr, video::IVideoDriver* driver, gui::IGUIEnvironment* guienv) {
    using Kind = GameAssets::Kind;
    for (const GameAssets::Asset& asset : GameAssets::all()) {
        if (!asset.preload)
            continue;
        if (QuitSignals::requested())
            return false;
        switch (asset.kind) {
        case Kind::Mesh: smgr->getMesh(asset.name); break;
        case Kind::Texture: driver->getTexture(asset.name); break;
        case Kind::Font: guienv->getFont(asset.name); break;
        case Kind::Image:
        case Kind::Sound:
        case Kind::Referenced: break;
        }
    }
    return true;
}

// Start-up and the game; the status to exit with. A quit signal before the game's loop runs
// ends the start quietly with status 0.
int runGame(ErrorReport& report) {
    const bool quitSignalsCaught = QuitSignals::install();
    QuitSignals::endAtOnce(true); // until the game's loop runs
    const GamePaths paths = GamePaths::forThisProcess();
    std::string pathError;
    if (!paths.enter(&pathError))
        report.fail(pathError + ".");
    // Before the logs are truncated: they may be another game's.
    InstanceLock lock(paths.lockFile(), paths.userDirForMessages());
    if (!lock.acquire())
        report.failWithLine(lock.problem());
    if (!std::freopen(paths.userFile("log.txt").c_str(), "wt", stdout) ||
        !std::freopen(paths.userFile("errlog.txt").c_str(), "wt", stderr))
        report.fail("cannot write log.txt and errlog.txt in " + paths.userDirForMessages() + ".");
    report.logsOpened();
    GameWindow::reportDisplayLoss(&report);
    // Line-buffered, so a crash loses nothing and log.txt can be watched while playing.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    std::setvbuf(stderr, nullptr, _IOLBF, BUFSIZ);
    if (!quitSignalsCaught)
        std::fprintf(stderr, "Gorvane: cannot catch quit signals; close the window to quit.\n");

    // Before the window opens: the engine's loaders trust what the archive claims.
    MediaCheck media("media.zip", "sfx");
    if (!media.run() && !media.interrupted())
        report.fail(media.problem());
    if (QuitSignals::requested())
        return 0;
    for (const MediaCheck::BadSound& sound : media.badSounds())
        std::fprintf(stderr, "Gorvane: %s\n", sound.line.c_str());

    GameWindow* window = nullptr;
    IrrlichtDevice* device = createGameDevice(&window);
    if (!device)
        report.fail("cannot open the game window: no X display, or neither OpenGL nor the software "
                    "renderer can start.");
    device->setWindowCaption(L"Gorvane");

    // Every asset comes from the judged bytes: nothing named like one in the game's folders
    // (a link, a file, a FIFO) is ever looked up. The engine's own working folder is a name
    // it keeps, not the process's, and the process's is an empty one of its own.
    const std::string highScoreFile = std::filesystem::absolute(paths.userFile("woo.yay")).string();
    device->getFileSystem()->setFileListSystem(io::FILESYSTEM_VIRTUAL);
    std::string folderError;
    if (!BareWorkingFolder::enter(&folderError))
        std::fprintf(stderr, "Gorvane: %s; files beside the game may be loaded as media.\n", folderError.c_str());
    if (!JudgedArchive::mount(media, device->getFileSystem())) { // the bytes the check judged, from memory
        device->drop();
        report.fail("cannot open media.zip in the current directory: start the game from its media "
                    "folder (./play.sh builds it).");
    }
    // Shown once complete: its icons come from the archive. From map to the first frame it
    // is black.
    if (window && !window->show(GameWindow::gameIcons(device->getVideoDriver())))
        std::fprintf(stderr, "Gorvane: the X server refused part of the window's set-up.\n");
    scene::ISceneManager* smgr = device->getSceneManager();
    device->getCursorControl()->setVisible(false);
    std::srand(launchSeed());

    sound::ISoundEngine* soundEngine = sound::createSoundEngine();
    for (const MediaCheck::BadSound& sound : media.badSounds())
        soundEngine->silence(sound.name.c_str());
    for (MediaCheck::JudgedMember& sound : media.takeSounds()) // sfx/ is never opened again
        soundEngine->provide(sound.entry.name.c_str(), std::move(sound.bytes));

    video::IVideoDriver* driver = device->getVideoDriver();
    gui::IGUIEnvironment* guienv = device->getGUIEnvironment();
    if (preloadAssets(smgr, driver, guienv)) {
        addLightAndCamera(smgr);
        Game* game = new Game(device, soundEngine);
        game->highScoreFile = highScoreFile;
        if (window)
            game->playIn(window);
        QuitSignals::endAtOnce(false); // the loop ends the game in order
        game->run();
        QuitSignals::endAtOnce(true); // nothing is left to save: the exit must not wait
        delete game;
    }
    device->drop();
    delete window; // the engine leaves the window and its connection to their maker
    soundEngine->drop();
    return 0;
}

} // namespace

int main() {
    ErrorReport report;
    const int status = report.guard([&report] { return runGame(report); });
    // A sound server that never answered: the logs are written, the lock is released, and
    // nothing may wait on the thread left in its library.
    if (sound::soundThreadLeftBehind()) {
        std::fflush(nullptr);
        _exit(status);
    }
    return status;
}
