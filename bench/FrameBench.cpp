// Cost of a frame in fixed, seeded scenes on OpenGL: wall time per frame natively, and
// instructions per frame when run under callgrind (see bench/README.md and frame-costs.sh).
//
//   FrameBench title|play|heavy|splats:N|copies:N [frames] [warm-up frames]
//
// BENCH_HOLD_SECONDS=s keeps the window open s seconds after the last frame.
// FRAMEBENCH_WINDOW=WxH opens the window at that size (1024x768 unless told), so the game's
// picture is scaled to fit; FRAMEBENCH_SCALING=shared|shared-game|bilinear|nearest picks
// how: the shared-memory presenter where the game would choose it (the default; the X server
// scales), the same with the game scaling, or the renderer's own textured quad, filtered
// bilinear or nearest.
// BENCH_XSERVER_PID=pid adds the X server's CPU time per counted frame.
//
// title: the title screen; play: a game left to itself; heavy: the heavy scene of
// HeavySceneBench; splats:N: N seeded splats painted into the canvases per frame, nothing
// else drawn; copies:N: N raw copies of one 512x512 render target into another per frame.
#include "BenchSupport.h"
#include "TestDevices.h"
#include "TestGame.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>

using namespace irr;

namespace {

const video::SColor kClear(0, 180, 197, 255);
constexpr u32 kFrameMs = 17;

int countAfter(const std::string& scene, const char* prefix) {
    return std::atoi(scene.c_str() + std::strlen(prefix));
}

core::dimension2d<u32> windowFromEnvironment() {
    unsigned w = 1024, h = 768;
    if (const char* size = std::getenv("FRAMEBENCH_WINDOW"))
        if (std::sscanf(size, "%ux%u", &w, &h) != 2 || w == 0 || h == 0) {
            std::fprintf(stderr, "FrameBench: FRAMEBENCH_WINDOW '%s' is not WxH; using 1024x768\n", size);
            w = 1024, h = 768;
        }
    return core::dimension2d<u32>(w, h);
}

// False for a name it does not know.
bool scalingFromEnvironment(Picture& picture) {
    const char* name = std::getenv("FRAMEBENCH_SCALING");
    if (!name)
        return true;
    if (std::strcmp(name, "shared") == 0)
        return true; // the game's own choice where the renderer draws in software
    if (std::strcmp(name, "shared-game") == 0) {
        picture.serverScales = false; // the same, scaled by the game instead of the X server
        return true;
    }
    const std::pair<const char*, Picture::Scaling> ways[] = {
        {"bilinear", Picture::Scaling::Bilinear},
        {"nearest", Picture::Scaling::Nearest}};
    for (const auto& way : ways)
        if (std::strcmp(name, way.first) == 0) {
            picture.scaling = way.second;
            picture.sharedMemory = false; // the renderer's own textured quad
            return true;
        }
    std::fprintf(stderr, "FrameBench: unknown FRAMEBENCH_SCALING '%s'\n", name);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: FrameBench title|play|heavy|splats:N|copies:N [frames] [warm-up]\n");
        return 2;
    }
    const std::string scene = argv[1];
    const int frames = argc > 2 ? std::atoi(argv[2]) : 50;
    const int warmUp = argc > 3 ? std::atoi(argv[3]) : 10;

    IrrlichtDevice* device = bench::createBenchDevice("FrameBench", video::EDT_OPENGL, windowFromEnvironment());
    if (!device)
        return 1;
    u32 now = 1000;
    device->getTimer()->setTime(now);
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ICameraSceneNode* camera = testsupport::addLightAndCamera(device->getSceneManager());

    sound::RecordingSoundEngine sounds;
    srand(1234);
    auto* game = new testsupport::TestGame(device, &sounds);
    game->highScoreFile = "/dev/null/none"; // never written: no game ends here
    if (!scalingFromEnvironment(*game->picture)) {
        delete game;
        device->drop();
        return 2;
    }

    std::function<void(int)> frame;
    video::ITexture* copyFrom = nullptr;
    video::ITexture* copyTo = nullptr;
    if (scene == "title") {
        frame = [&](int) { game->drawMenuFrame(); };
    } else if (scene == "play" || scene == "heavy") {
        game->start();
        const bool heavy = scene == "heavy";
        frame = [&, heavy](int n) {
            TargetManager& manager = *game->targetManager;
            if (heavy)
                bench::stirHeavyScene(n, device, &sounds, manager, camera);
            game->fullness = 0; // the game never ends here
            game->frameSeconds = kFrameMs / 1000.0;
            game->collectYields();
            manager.update(game->totalTime, game->frameSeconds);
            game->drawPlayingFrame();
        };
    } else if (scene.rfind("splats:", 0) == 0) {
        game->start();
        const int count = countAfter(scene, "splats:");
        video::ITexture* stains[] = {driver->getTexture("bloodstain0.tga"), driver->getTexture("bloodstain1.tga"),
                                     driver->getTexture("bloodstain2.tga"), driver->getTexture("blood_dark.tga")};
        frame = [&, count, stains](int) {
            driver->beginScene(true, true, kClear);
            for (int i = 0; i < count; ++i) {
                // Half on the wall, half on the floor, all on the canvas.
                const f32 x = (rand() % 1600 - 800) / 100.0f;
                const bool wall = i % 2 == 0;
                const core::vector3df at = wall ? core::vector3df(x, 0.5f + (rand() % 1100) / 100.0f, 0)
                                                : core::vector3df(x, 0, (rand() % 2000 - 300) / 100.0f);
                game->bloodSplat(at, stains[rand() % 4]);
            }
            driver->setRenderTarget(nullptr, true, true, kClear);
            driver->endScene();
        };
    } else if (scene.rfind("copies:", 0) == 0) {
        const int count = countAfter(scene, "copies:");
        const core::dimension2d<u32> size(512, 512);
        copyFrom = driver->addRenderTargetTexture(size, "benchFrom", video::ECF_A8R8G8B8);
        copyTo = driver->addRenderTargetTexture(size, "benchTo", video::ECF_A8R8G8B8);
        frame = [&, count](int) {
            driver->beginScene(true, true, kClear);
            for (int i = 0; i < count; ++i) {
                driver->setRenderTarget(copyTo, false, false, video::SColor(0, 0, 0, 0));
                driver->draw2DImage(copyFrom, core::position2d<s32>(0, 0));
            }
            driver->setRenderTarget(nullptr, true, true, kClear);
            driver->endScene();
        };
    } else {
        std::fprintf(stderr, "FrameBench: unknown scene '%s'\n", scene.c_str());
        return 2;
    }

    bench::measureFrames(scene.c_str(), warmUp, frames, [&](int n) {
        now += kFrameMs;
        device->getTimer()->setTime(now);
        frame(n);
    });
    bench::holdLastFrameIfAsked();
    delete game;
    device->drop();
    return 0;
}
