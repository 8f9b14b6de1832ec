// Gorvane: start-up and shut-down. Everything the game needs is set up here, then the
// Game object runs the main loop until the window is closed.
#include "Game.h"
#include "platform/DesktopWindow.h"
#include "platform/GamePaths.h"
#include "LightAndCamera.h"
#include "platform/MediaCheck.h"
#include "platform/QuitSignals.h"
#include "sound/ISoundEngine.h"

#include <irrlicht.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unistd.h>

using namespace irr;

namespace {

// The terminal the game was started from; the logs take over stdout and stderr.
int terminalStderr = -1;
bool logsOpen = false; // stderr is errlog.txt, not the terminal

// One line to the player's terminal and to errlog.txt (once it is open), then exit with status 1.
[[noreturn]] void fail(const char* message) {
    if (logsOpen) {
        std::fprintf(stderr, "Gorvane: %s\n", message);
        std::fflush(stderr);
    }
    if (terminalStderr >= 0) {
        dprintf(terminalStderr, "Gorvane: %s\n", message);
        close(terminalStderr);
    }
    std::exit(1);
}

// Differs between launches: the real clock to the nanosecond (the engine timer still reads 0
// here), folded into the seed's width.
unsigned launchSeed() {
    const auto nanoseconds = std::chrono::system_clock::now().time_since_epoch() / std::chrono::nanoseconds(1);
    const auto bits = static_cast<unsigned long long>(nanoseconds);
    return static_cast<unsigned>(bits ^ (bits >> 32));
}

IrrlichtDevice* createGameDevice() {
    SIrrlichtCreationParameters params;
    params.WindowSize = core::dimension2d<u32>(1024, 768);
    params.Bits = 32;
    // A window, made to cover the screen afterwards: the engine's full screen switches the
    // screen's mode, and a crash would leave the desktop changed.
    params.Fullscreen = false;
    params.Stencilbuffer = false;
    params.Vsync = false;
    params.EventReceiver = nullptr;
    // OpenGL where it works, else the engine's own software renderer.
    for (video::E_DRIVER_TYPE type : {video::EDT_OPENGL, video::EDT_BURNINGSVIDEO}) {
        params.DriverType = type;
        if (IrrlichtDevice* device = createDeviceEx(params))
            return device;
    }
    return nullptr;
}

void preloadAssets(scene::ISceneManager* smgr, video::IVideoDriver* driver,
                   gui::IGUIEnvironment* guienv) {
    enum Kind { Mesh, Texture, Font };
    struct Asset {
        Kind kind;
        const char* name;
    };
    // In this order: later look-ups by name are then served from the engine's caches.
    static const Asset assets[] = {
        {Mesh, "walls.b3d"},         {Mesh, "person.b3d"},        {Mesh, "duck.x"},
        {Mesh, "demon.b3d"},         {Texture, "splatscreen.png"}, {Font, "scorefont.xml"},
        {Font, "smallfont.xml"},     {Texture, "bar.png"},        {Texture, "wall3.jpg"},
        {Texture, "intro.png"},      {Texture, "bang.tga"},       {Font, "font1.bmp"},
        {Mesh, "shell.b3d"},         {Texture, "blood_dark.tga"}, {Texture, "bloodstain0.tga"},
        {Texture, "bloodstain1.tga"}, {Texture, "bloodstain2.tga"}, {Mesh, "person_gib0.b3d"},
        {Mesh, "person_gib1.b3d"},   {Mesh, "person_gib2.b3d"},   {Texture, "tubing0.tga"},
        {Texture, "tubing1.tga"},    {Texture, "blood.tga"},      {Texture, "feather.tga"},
        {Texture, "spider.tga"},
    };
    for (const Asset& asset : assets) {
        switch (asset.kind) {
        case Mesh: smgr->getMesh(asset.name); break;
        case Texture: driver->getTexture(asset.name); break;
        case Font: guienv->getFont(asset.name); break;
        }
    }
}

} // namespace

int main() {
    terminalStderr = dup(fileno(stderr));
    const GamePaths paths = GamePaths::forThisProcess();
    std::string pathError;
    if (!paths.enter(&pathError))
        fail((pathError + ".").c_str());
    logsOpen = std::freopen(paths.userFile("log.txt").c_str(), "wt", stdout) &&
               std::freopen(paths.userFile("errlog.txt").c_str(), "wt", stderr);
    if (!logsOpen)
        fail(("cannot write log.txt and errlog.txt in " + paths.userDirForMessages() + ".").c_str());
    // Line-buffered, so a crash loses nothing and log.txt can be watched while playing.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    std::setvbuf(stderr, nullptr, _IOLBF, BUFSIZ);
    if (!QuitSignals::install())
        std::fprintf(stderr, "Gorvane: cannot catch quit signals; close the window to quit.\n");

    // Before the window opens: a damaged archive can hang or crash the engine's loaders.
    MediaCheck media("media.zip", "sfx");
    if (!media.run())
        fail(media.problem().c_str());
    for (const MediaCheck::BadSound& sound : media.badSounds())
        std::fprintf(stderr, "Gorvane: %s\n", sound.line.c_str());

    IrrlichtDevice* device = createGameDevice();
    if (!device)
        fail("cannot open the game window: no X display, or neither OpenGL nor the software "
             "renderer can start.");
    device->setWindowCaption(L"Gorvane");

    if (!device->getFileSystem()->addFileArchive("media.zip", true, true)) {
        device->drop();
        fail("cannot open media.zip in the current directory: start the game from its media "
             "folder (./play.sh builds it).");
    }
    // Its icons come from the archive. Where the display gives no answer, play in the window.
    DesktopWindow window(device);
    window.nameToDesktop();
    if (window.fillScreen() == DesktopWindow::FullScreen::NotPossible)
        std::fprintf(stderr, "Gorvane: cannot cover the screen; playing in a 1024x768 window.\n");
    scene::ISceneManager* smgr = device->getSceneManager();
    device->getCursorControl()->setVisible(false);
    std::srand(launchSeed());

    sound::ISoundEngine* soundEngine = sound::createSoundEngine();
    for (const MediaCheck::BadSound& sound : media.badSounds())
        soundEngine->silence(sound.name.c_str());

    video::IVideoDriver* driver = device->getVideoDriver();
    gui::IGUIEnvironment* guienv = device->getGUIEnvironment();
    preloadAssets(smgr, driver, guienv);

    addLightAndCamera(smgr);

    Game* game = new Game(device, soundEngine);
    game->highScoreFile = paths.userFile("woo.yay");
    game->run();

    delete game;
    device->drop();
    soundEngine->drop();
    if (terminalStderr >= 0)
        close(terminalStderr);
    return 0;
}
