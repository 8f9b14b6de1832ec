// The targets in the lit room, through the game's camera. Saves PNGs for a person to
// look at and checks that every target shows where its node is.
#include "Demon.h"
#include "Duck.h"
#include "Person.h"
#include "TestDevices.h"
#include "RecordingSoundEngine.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace irr;
using core::vector3df;

namespace {

const vector3df kEye(0, 1, 10);
constexpr double kFrameStep = 1.0 / 60; // seconds
constexpr int kProbeRadius = 12;         // pixels around a node's screen point

class TargetsRenderTest : public testsupport::GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        ASSERT_NE(device, nullptr);
        // The clean pictures where the room's canvases go.
        ASSERT_NE(testsupport::addRoom(device, driver->getTexture("wall.jpg"), driver->getTexture("grass.jpg")),
                  nullptr);

        camera = testsupport::addLightAndCamera(smgr);
    }
    void TearDown() override {
        for (Target* target : targets)
            delete target;
        GLDeviceTest::TearDown();
    }

    template <class Kind>
    Kind* spawn(unsigned seed, double seconds) {
        srand(seed);
        Kind* target = new Kind(device, &sound);
        targets.push_back(target);
        for (double t = 0; t < seconds; t += kFrameStep)
            target->update(kFrameStep);
        return target;
    }

    // Draws one frame; inspect runs on the back buffer before it is shown.
    void drawFrame(const std::function<void()>& inspect) {
        driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
        smgr->drawAll();
        inspect();
        driver->endScene();
    }

    std::vector<video::SColor> probe(const core::position2di& at) {
        std::vector<video::SColor> pixels;
        for (int dy = -kProbeRadius; dy <= kProbeRadius; dy += 2)
            for (int dx = -kProbeRadius; dx <= kProbeRadius; dx += 2)
                pixels.push_back(backBufferPixel(at.X + dx, at.Y + dy));
        return pixels;
    }

    // Pixels near the node's screen point that change when the target is hidden.
    int visiblePixels(Target* target) {
        target->sn->updateAbsolutePosition();
        const core::position2di at = smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(
            target->sn->getAbsolutePosition(), camera);
        std::vector<video::SColor> shown, hidden;
        drawFrame([&] { shown = probe(at); });
        target->sn->setVisible(false);
        drawFrame([&] { hidden = probe(at); });
        target->sn->setVisible(true);
        int changed = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            changed += shown[i] != hidden[i];
        return changed;
    }

    void save(const std::string& file) {
        drawFrame([&] { EXPECT_TRUE(saveBackBuffer(file)) << file; });
    }

    sound::RecordingSoundEngine sound;
    std::vector<Target*> targets;
    scene::ICameraSceneNode* camera = nullptr;
};

TEST_F(TargetsRenderTest, PeopleDucksAndADemonInTheRoom) {
    const std::vector<Target*> shown = {
        spawn<Person>(3, 1.4), spawn<Person>(4, 1.8), spawn<Person>(9, 2.2),
        spawn<Duck>(1, 6.0),   spawn<Duck>(2, 6.0),   spawn<Demon>(5, 1.0),
    };
    setTime(400);
    save("targets_in_flight.png");
    for (size_t i = 0; i < shown.size(); ++i) {
        const vector3df p = shown[i]->sn->getPosition();
        std::printf("target %zu at (%.2f, %.2f, %.2f)\n", i, p.X, p.Y, p.Z);
        EXPECT_GT(visiblePixels(shown[i]), 0) << "target " << i << " does not show";
    }
}

// A person shot low hangs on the wall with its inside showing, then slides down
// leaving stains (drawn here as small billboards where the game would paint them).
TEST_F(TargetsRenderTest, PinnedPersonAndItsStainTrail) {
    Person* person = spawn<Person>(6, 2.3);
    ASSERT_LE(person->sn->getPosition().Y + person->size.Y, 7.0f) << "still high enough to burst";
    const vector3df p = person->sn->getPosition();
    ASSERT_TRUE(person->shoot(core::line3df(kEye, kEye + (p - kEye) * 4.0f)));
    ASSERT_EQ(person->removeTime, 0.0) << "burst instead of pinned";
    person->getNewSplatters(); // the shot's own splat behind the body
    setTime(500);
    save("targets_pinned.png");
    EXPECT_GT(visiblePixels(person), 0);

    std::vector<Splatter> trail;
    for (int frame = 0; frame < 420; ++frame) { // 1 s hold, then 6 s of slide
        person->update(kFrameStep);
        for (const Splatter& splat : person->getNewSplatters())
            trail.push_back(splat);
    }
    ASSERT_FALSE(trail.empty());
    std::printf("stain trail: %zu splats from y %.2f to %.2f at z %.2f, texture %s\n", trail.size(),
                trail.front().position.Y, trail.back().position.Y, trail.front().position.Z,
                trail.front().texture ? trail.front().texture->getName().getPath().c_str() : "(none)");
    for (size_t i = 0; i < trail.size(); i += 8) {
        scene::IBillboardSceneNode* stain = smgr->addBillboardSceneNode(
            nullptr, core::dimension2df(0.35f, 0.35f), trail[i].position - vector3df(0, 0, 0.05f));
        stain->setMaterialFlag(video::EMF_LIGHTING, false);
        stain->setMaterialTexture(0, trail[i].texture);
        stain->setMaterialType(video::EMT_TRANSPARENT_ALPHA_CHANNEL);
    }
    setTime(3000);
    save("targets_pinned_trail.png");
    EXPECT_GT(visiblePixels(person), 0);
}

} // namespace
