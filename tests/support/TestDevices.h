#pragma once
// Shared fixtures: an engine device with the generated media.zip mounted and the
// engine timer stopped at 0, so a test sets time itself with setTime().
#include <gtest/gtest.h>
#include <irrlicht.h>

#include "LightAndCamera.h"

#include <string>
#include <vector>

namespace testsupport {

// Path of a file in the generated run directory, e.g. mediaPath("media.zip").
std::string mediaPath(const std::string& name);

// The room's one light and fixed camera, set up as the game does; gives the camera.
using ::addLightAndCamera;

// A device of the given driver type, media.zip checked and mounted as the game does, the
// timer stopped at 0, its window 1024x768 unless told. Null when it cannot be created.
irr::IrrlichtDevice* createTestDevice(irr::video::E_DRIVER_TYPE type, bool mountMedia = true,
                                      irr::core::dimension2d<irr::u32> windowSize = {1024, 768});

// The room as the game builds it ("walls.b3d" turned upright, "wall3.jpg" as the detail map
// of every material), with the given textures where its wall and floor canvases go.
// Null when the mesh does not load.
irr::scene::IAnimatedMeshSceneNode* addRoom(irr::IrrlichtDevice* device, irr::video::ITexture* wall,
                                            irr::video::ITexture* floor);

// A texture of one colour all over, w by h pixels, added to the driver under name.
irr::video::ITexture* addSolidTexture(irr::video::IVideoDriver* driver, const char* name, irr::u32 w,
                                      irr::u32 h, irr::video::SColor colour);

// A window size in a table of tests run in windows of several sizes, named for the tests'
// names (windowName gives gtest each one's).
struct NamedWindow {
    const char* name;
    irr::core::dimension2d<irr::u32> size;
};
inline std::string windowName(const ::testing::TestParamInfo<NamedWindow>& info) { return info.param.name; }

class DeviceTest : public ::testing::Test {
protected:
    explicit DeviceTest(irr::video::E_DRIVER_TYPE type) : type_(type) {}
    void SetUp() override;
    void TearDown() override;
    void setTime(irr::u32 ms) { device->getTimer()->setTime(ms); }
    // The window's size; a fixture sets another in its constructor.
    irr::core::dimension2d<irr::u32> windowSize{1024, 768};

    irr::IrrlichtDevice* device = nullptr;
    irr::scene::ISceneManager* smgr = nullptr;
    irr::video::IVideoDriver* driver = nullptr;
    irr::gui::IGUIEnvironment* guienv = nullptr;

private:
    irr::video::E_DRIVER_TYPE type_;
};

// Unit tests: the NULL driver, no display. Textures load but have size 0 on it.
class NullDeviceTest : public DeviceTest {
protected:
    NullDeviceTest() : DeviceTest(irr::video::EDT_NULL) {}
};

// Render tests: OpenGL in a 1024x768 window on $DISPLAY (Xvfb in test.sh).
class GLDeviceTest : public DeviceTest {
protected:
    GLDeviceTest() : DeviceTest(irr::video::EDT_OPENGL) {}
    // Reads the back buffer (call before endScene): A8R8G8B8 pixel at (x, y), y down.
    irr::video::SColor backBufferPixel(int x, int y);
    // The whole back buffer (call before endScene), rows top-down.
    std::vector<irr::video::SColor> backBufferPixels();
    // Saves the back buffer as a PNG (call before endScene), for a person to look at.
    bool saveBackBuffer(const std::string& path);
};

} // namespace testsupport
