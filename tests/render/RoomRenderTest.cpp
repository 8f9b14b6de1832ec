// The room as the game shows it: canvases as render targets on materials 0 and 1, the
// detail map on every material, the game's camera and light. A marker painted at a canvas
// pixel must appear on screen where the camera projects the matching world point.
#include "TestDevices.h"

#include <string>

using namespace irr;
using core::vector3df;
using testsupport::GLDeviceTest;

namespace {

const video::SColor kSky(255, 180, 197, 255);
const video::SColor kMarker(255, 255, 0, 255);
constexpr s32 kMarkerHalf = 5; // canvas pixels

class RoomRenderTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        camera = testsupport::addLightAndCamera(smgr);
        wallCanvas = driver->addRenderTargetTexture({512, 512}, "wall_canvas", video::ECF_A8R8G8B8);
        floorCanvas = driver->addRenderTargetTexture({512, 512}, "floor_canvas", video::ECF_A8R8G8B8);
        ASSERT_NE(wallCanvas, nullptr);
        room = testsupport::addRoom(device, wallCanvas, floorCanvas);
        ASSERT_NE(room, nullptr);
    }

    void paintCanvas(video::ITexture* canvas, const char* picture, core::position2di marker) {
        driver->setRenderTarget(canvas, true, true, video::SColor(0, 0, 0, 0));
        driver->draw2DImage(driver->getTexture(picture), core::position2di(0, 0));
        driver->draw2DRectangle(kMarker, core::recti(marker.X - kMarkerHalf, marker.Y - kMarkerHalf,
                                                     marker.X + kMarkerHalf, marker.Y + kMarkerHalf));
    }

    // True when the marker colour is on screen within a few pixels of p.
    bool markerNear(core::position2di p) {
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const video::SColor c = backBufferPixel(p.X + dx, p.Y + dy);
                if (c.getRed() > 150 && c.getBlue() > 150 && c.getGreen() < 90)
                    return true;
            }
        return false;
    }

    scene::ICameraSceneNode* camera = nullptr;
    scene::IAnimatedMeshSceneNode* room = nullptr;
    video::ITexture* wallCanvas = nullptr;
    video::ITexture* floorCanvas = nullptr;
};

} // namespace

TEST_F(RoomRenderTest, CanvasMarkersAppearAtTheirWorldPoints) {
    struct Case {
        const char* what;
        vector3df world;
        core::position2di wallPixel, floorPixel; // where to paint; (-100, -100) keeps it off the canvas
    };
    // Wall pixel (x, y) = (X * 32 + 256, 512 - Y * 512 / 12); floor pixel
    // (512 - (X + 11) * 512 / 22, 512 - (Z + 4) * 512 / 22).
    const Case cases[] = {
        {"wall (2, 8)", {2.f, 8.f, 0.f}, {320, 171}, {-100, -100}},
        {"wall (-5, 3)", {-5.f, 3.f, 0.f}, {96, 384}, {-100, -100}},
        {"floor (0, 7)", {0.f, 0.f, 7.f}, {-100, -100}, {256, 256}},
        {"floor (-3, 4)", {-3.f, 0.f, 4.f}, {-100, -100}, {326, 326}},
    };
    for (const Case& c : cases) {
        driver->beginScene(true, true, kSky);
        paintCanvas(wallCanvas, "wall.jpg", c.wallPixel);
        paintCanvas(floorCanvas, "grass.jpg", c.floorPixel);
        driver->setRenderTarget(nullptr, true, true, kSky);
        smgr->drawAll();
        const core::position2di screen =
            smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(c.world, camera);
        EXPECT_TRUE(markerNear(screen)) << c.what << " expected at " << screen.X << "," << screen.Y;
        if (&c == &cases[0]) {
            EXPECT_TRUE(saveBackBuffer("meshes_room.png"));
        }
        driver->endScene();
    }
}

TEST_F(RoomRenderTest, WindowsShowADarkRoomNotTheSky) {
    driver->beginScene(true, true, kSky);
    paintCanvas(wallCanvas, "wall.jpg", {-100, -100});
    paintCanvas(floorCanvas, "grass.jpg", {-100, -100});
    driver->setRenderTarget(nullptr, true, true, kSky);
    smgr->drawAll();
    for (f32 c : {-4.4f, 0.f, 4.4f})
        for (f32 y : {7.f, 8.5f, 9.5f}) {
            const core::position2di p =
                smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition({c, y, 0.f}, camera);
            const video::SColor seen = backBufferPixel(p.X, p.Y);
            EXPECT_LT(seen.getAverage(), 120) << "window at x " << c << ", y " << y;
            EXPECT_FALSE(seen.getBlue() > 200 && seen.getRed() > 150) << "sky through window " << c << ", " << y;
        }
    driver->endScene();
}
