// The generated room mesh against the game's own canvas mapping: a splat the game paints
// for a world point must show on screen where the camera sees that point, on the wall
// plane z = 0 and the floor plane y = 0, and the wall must be open at the windows.
#include "TestGame.h"

using namespace irr;
using core::vector3df;

namespace {

const video::SColor kSky(255, 180, 197, 255);
const video::SColor kMarker(255, 255, 0, 255);

class RoomGeometryRenderTest : public testsupport::GLGameTest {
protected:
    void SetUp() override {
        GLGameTest::SetUp();
        if (HasFatalFailure())
            return;
        marker = testsupport::addSolidTexture(driver, "marker", 10, 10, kMarker);
        ASSERT_NE(marker, nullptr);
    }

    // Clean canvases, one splat at p painted by the game, then the scene; true when the
    // marker colour shows within a few pixels of where the camera sees p.
    bool splatShowsAt(const vector3df& p) {
        driver->beginScene(true, true, kSky);
        game->initRTTs();
        game->bloodSplat(p, marker);
        driver->setRenderTarget(nullptr, true, true, kSky);
        smgr->drawAll();
        const core::position2di s = smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(p);
        bool seen = false;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const video::SColor c = backBufferPixel(s.X + dx, s.Y + dy);
                seen = seen || (c.getRed() > 150 && c.getBlue() > 150 && c.getGreen() < 90);
            }
        driver->endScene();
        return seen;
    }

    video::ITexture* marker = nullptr;
};

} // namespace

// The wall spans x -8..8 and y 0..12, the floor x -11..11 and z -4..18: points well inside
// both, near their edges and in the corner where they meet.
TEST_F(RoomGeometryRenderTest, SplatsShowWhereTheirWorldPointsAre) {
    const vector3df points[] = {
        {2.f, 8.f, 0.f},  {-5.f, 3.f, 0.f}, {7.f, 11.f, 0.f}, {-7.5f, 0.5f, 0.f}, {0.f, 5.f, 0.f},
        {0.f, 0.f, 7.f},  {-3.f, 0.f, 4.f}, {6.f, 0.f, 0.5f}, {-6.f, 0.f, 2.f},
    };
    for (const vector3df& p : points)
        EXPECT_TRUE(splatShowsAt(p)) << p.X << ", " << p.Y << ", " << p.Z;
}

// People are thrown out of three windows centred at x -4.4, 0 and 4.4, open from y 6.5 to
// 10 and 2 units wide: a splat there has no wall to show on, one beside the opening does.
TEST_F(RoomGeometryRenderTest, TheWallIsOpenAtTheWindowsOnly) {
    for (f32 centre : {-4.4f, 0.f, 4.4f}) {
        SCOPED_TRACE(centre);
        EXPECT_FALSE(splatShowsAt({centre, 8.f, 0.f}));
        EXPECT_FALSE(splatShowsAt({centre - 0.7f, 7.f, 0.f}));
        EXPECT_TRUE(splatShowsAt({centre + 1.4f, 8.f, 0.f}));
        EXPECT_TRUE(splatShowsAt({centre, 5.9f, 0.f}));
        EXPECT_TRUE(splatShowsAt({centre, 10.6f, 0.f}));
    }
}
