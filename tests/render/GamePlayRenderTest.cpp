// A person shot low during play, through the real main loop on OpenGL: the body is pinned to
// the wall, slides down it, and its stain trail is painted into the wall canvas.
#include "Person.h"
#include "TestGame.h"

#include <cstdlib>

using namespace irr;

namespace {

class GamePlayRenderTest : public testsupport::GLGameTest {
protected:
    // Runs the main loop for the given seconds of 20 ms frames.
    void play(double seconds) {
        for (int frame = 0; frame < seconds * 50; ++frame) {
            setTime(device->getTimer()->getTime() + 20);
            game->runOnce();
        }
    }

    static int difference(video::SColor a, video::SColor b) {
        return std::abs(static_cast<int>(a.getRed()) - static_cast<int>(b.getRed())) +
               std::abs(static_cast<int>(a.getGreen()) - static_cast<int>(b.getGreen())) +
               std::abs(static_cast<int>(a.getBlue()) - static_cast<int>(b.getBlue()));
    }
};

TEST_F(GamePlayRenderTest, PinnedPersonSlidesAndPaintsItsTrailIntoTheWall) {
    srand(5);
    game->start();
    for (Target* target : game->targetManager->targets)
        delete target;
    game->targetManager->targets.clear();
    // Keep the room to this one person: no timer may fire during the test.
    game->targetManager->stepTimes.assign(5, 1e9);

    auto* person = new Person(device, &sounds);
    game->targetManager->targets.push_back(person);
    person->velocity = person->acceleration = person->angularVelocity = core::vector3df(0, 0, 0);
    person->sn->setPosition(core::vector3df(-2.0f, 4.0f, 1.5f)); // low: it will be pinned
    play(0.1);

    const core::vector3df eye(0, 1, 10);
    const core::vector3df through = person->sn->getPosition();
    ASSERT_TRUE(game->targetManager->shootTargets(core::line3df(eye, eye + (through - eye) * 100.0f)));
    ASSERT_TRUE(person->dead);
    const core::vector3df pinned = person->sn->getPosition();
    EXPECT_FLOAT_EQ(pinned.Z, 0.1f);
    const s32 x = static_cast<s32>(pinned.X * 512 / 16) + 256;
    const s32 yPinned = 512 - static_cast<s32>(pinned.Y * 512 / 12);
    video::IImage* wall = driver->createImageFromFile("wall.jpg");
    ASSERT_NE(wall, nullptr);

    play(1.0);
    EXPECT_FLOAT_EQ(person->sn->getPosition().Y, pinned.Y) << "a pinned body hangs still for a second";
    play(4.0);
    const float slidTo = person->sn->getPosition().Y;
    EXPECT_LT(slidTo, pinned.Y - 1.0f);
    EXPECT_EQ(game->score, 200);

    // Every canvas row along the trail now differs from the clean wall picture.
    const s32 yNow = 512 - static_cast<s32>(slidTo * 512 / 12);
    int stained = 0, rows = 0;
    for (s32 y = yPinned + 4; y < yNow - 4; y += 4, ++rows)
        if (difference(texturePixel(game->wallCanvas, x, y), wall->getPixel(x, y)) > 60)
            ++stained;
    wall->drop();
    ASSERT_GT(rows, 5);
    EXPECT_GE(stained, rows * 9 / 10) << stained << " of " << rows << " rows stained";

    driver->beginScene(true, true, video::SColor(0, 180, 197, 255));
    smgr->drawAll();
    EXPECT_TRUE(saveBackBuffer("game_pinned_trail.png"));
    driver->endScene();
}

} // namespace
