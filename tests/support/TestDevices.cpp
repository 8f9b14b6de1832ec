/*
 * Sets up engine devices for tests, dresses a scene with the room and plain textures, and reads
 * rendered frames back. DeviceTest::SetUp takes its device from createTestDevice and keeps
 * pointers to that device's scene manager, driver and GUI environment, which live only as long as
 * the device does. The pixel readers turn OpenGL's bottom-up RGBA rows into top-down colours, and
 * saveBackBuffer works from what backBufferPixels returns.
 */
#include "TestDevices.h"

#include "media/JudgedArchive.h"
#include "media/MediaCheck.h"
#include "render/Picture.h"

#include <GL/gl.h>

#include <cstdlib>
#include <unistd.h>
#include <vector>

using namespace irr;

namespace testsupport {

std::string mediaPath(const std::string& name) { return std::string(GORVANE_MEDIA_DIR) + "/" + name; }

IrrlichtDevice* createTestDevice(video::E_DRIVER_TYPE type, bool mountMedia, core::dimension2d<u32> windowSize) {
    SIrrlichtCreationParameters params;
    params.DriverType = type;
    params.WindowSize = windowSize;
    params.Bits = 32;
    params.ZBufferBits = Picture::kDepthBits;
    params.Fullscreen = false;
    params.LoggingLevel = ELL_WARNING;
    // Opening the X display and a GL context now and then fails under a busy Xvfb: a couple
    // of retries keep that from failing a test that has nothing to do with it.
    IrrlichtDevice* device = nullptr;
    for (int attempt = 0; attempt < 3 && !device; ++attempt) {
        // The first try is immediate and each of the two retries waits 300 ms, so a display that
        // stays out of reach adds 0.6 s before null is returned.
        if (attempt > 0)
            usleep(300 * 1000);
        device = createDeviceEx(params);
    }
    if (!device)
        return nullptr;
    // As the game mounts it: checked, then served through the game's own archive.
    if (mountMedia) {
        MediaCheck media(mediaPath("media.zip"), mediaPath("sfx"));
        // mount() is tried only once run() has passed. A failure here marks the test failed but
        // does not stop it: the device is still returned, so a caller's null check does not
        // notice.
        if (!media.run() || !JudgedArchive::mount(media, device->getFileSystem()))
            ADD_FAILURE() << "cannot mount the generated media: " << media.problem();
    }
    ITimer* timer = device->getTimer();
    timer->setTime(0);
    timer->stop();
    return device;
}

video::ITexture* addSolidTexture(video::IVideoDriver* driver, const char* name, u32 w, u32 h, video::SColor colour) {
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<u32>(w, h));
    image->fill(colour);
    video::ITexture* texture = driver->addTexture(name, image);
    // The image came from a create call, so this reference is ours to give up; the texture belongs
    // to the driver and the caller must not drop it.
    image->drop();
    return texture;
}

scene::IAnimatedMeshSceneNode* addRoom(IrrlichtDevice* device, video::ITexture* wall, video::ITexture* floor) {
    scene::ISceneManager* smgr = device->getSceneManager();
    scene::IAnimatedMeshSceneNode* room = smgr->addAnimatedMeshSceneNode(smgr->getMesh("walls.b3d"));
    // Materials 0 and 1 are both written below, so a mesh with fewer is turned down as well as one
    // that gave no node.
    if (!room || room->getMaterialCount() < 2)
        return nullptr;
    room->setRotation(core::vector3df(-90, 0, 0));
    room->getMaterial(0).setTexture(0, wall);
    room->getMaterial(1).setTexture(0, floor);
    // Here 1 is the texture layer, set on all materials at once, whereas getMaterial(1) above
    // picks a material. The detail map type blends layer 1 over the canvas in layer 0.
    room->setMaterialTexture(1, device->getVideoDriver()->getTexture("wall3.jpg"));
    room->setMaterialType(video::EMT_DETAIL_MAP);
    return room;
}

void DeviceTest::SetUp() {
    if (type_ != video::EDT_NULL) {
        // A failed assertion leaves SetUp with device still null, which TearDown allows for;
        // derived fixtures have to check HasFatalFailure() before they go on.
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "render tests need a display: run them through ./test.sh";
    }
    device = createTestDevice(type_, true, windowSize);
    ASSERT_NE(device, nullptr) << "cannot create the engine device";
    smgr = device->getSceneManager();
    driver = device->getVideoDriver();
    guienv = device->getGUIEnvironment();
}

void DeviceTest::TearDown() {
    if (device) {
        device->closeDevice();
        // Lets the device process the close request before its reference is dropped.
        device->run();
        device->drop();
        device = nullptr;
    }
}

video::SColor GLDeviceTest::backBufferPixel(int x, int y) {
    const core::dimension2d<u32> screen = driver->getScreenSize();
    GLubyte rgba[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    // OpenGL counts rows from the bottom: in a window 768 high, y = 0 reads row 767.
    glReadPixels(x, static_cast<GLint>(screen.Height) - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return video::SColor(rgba[3], rgba[0], rgba[1], rgba[2]);
}

std::vector<video::SColor> GLDeviceTest::backBufferPixels() {
    const core::dimension2d<u32> screen = driver->getScreenSize();
    const u32 w = screen.Width, h = screen.Height;
    std::vector<GLubyte> rgba(w * h * 4);
    glReadBuffer(GL_BACK);
    // Four-byte pixels make every row a multiple of OpenGL's default pack alignment, so the rows
    // arrive without padding and the index below holds.
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<video::SColor> pixels;
    pixels.reserve(w * h);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            // In a 4x3 window, pixel (1, 0) lies in the last row read: (2 * 4 + 1) * 4 = byte 36.
            const GLubyte* p = &rgba[((h - 1 - y) * w + x) * 4];
            pixels.emplace_back(p[3], p[0], p[1], p[2]);
        }
    return pixels;
}

bool GLDeviceTest::saveBackBuffer(const std::string& path) {
    const core::dimension2d<u32> screen = driver->getScreenSize();
    const std::vector<video::SColor> pixels = backBufferPixels();
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, screen);
    for (u32 y = 0; y < screen.Height; ++y)
        for (u32 x = 0; x < screen.Width; ++x) {
            video::SColor c = pixels[y * screen.Width + x];
            // Whatever alpha the drawing left behind would make parts of the saved picture
            // see-through.
            c.setAlpha(255);
            image->setPixel(x, y, c);
        }
    const bool ok = driver->writeImageToFile(image, path.c_str());
    image->drop();
    return ok;
}

} // namespace testsupport
