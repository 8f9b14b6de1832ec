// The floor for the title screen: the bare engine drawing the same room, light, camera and
// title picture, with the base pictures as plain textures and no game around it. Same
// command line and output as FrameBench.
//
//   BareRoomBench title [frames] [warm-up frames]
#include "BenchSupport.h"
#include "TestDevices.h"

#include <cstdio>
#include <cstdlib>

using namespace irr;

int main(int argc, char** argv) {
    const int frames = argc > 2 ? std::atoi(argv[2]) : 50;
    const int warmUp = argc > 3 ? std::atoi(argv[3]) : 10;
    IrrlichtDevice* device = bench::createBenchDevice("BareRoomBench");
    if (!device)
        return 1;
    video::IVideoDriver* driver = device->getVideoDriver();
    scene::ISceneManager* smgr = device->getSceneManager();
    gui::IGUIEnvironment* guienv = device->getGUIEnvironment();
    testsupport::addLightAndCamera(smgr);
    testsupport::addRoom(device, driver->getTexture("wall.jpg"), driver->getTexture("grass.jpg"));
    video::ITexture* intro = driver->getTexture("intro.png");
    const core::dimension2d<u32> size = intro->getOriginalSize();
    guienv->addImage(intro, core::position2d<s32>(512 - size.Width / 2, 384 - size.Height / 2));

    const video::SColor clear(0, 180, 197, 255);
    bench::measureFrames("bare", warmUp, frames, [&](int) {
        driver->beginScene(true, true, clear);
        smgr->drawAll();
        guienv->drawAll();
        driver->endScene();
    });
    device->drop();
    return 0;
}
