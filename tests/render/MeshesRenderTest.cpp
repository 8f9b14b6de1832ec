// Each character drawn where and how the game shows it, in the room, with the game's
// camera and light. Screenshots (meshes_*.png) are for a person to judge; the checks make
// sure each mesh shows up on screen where it stands, in its own colours.
#include "TestDevices.h"

#include <string>

using namespace irr;
using core::vector3df;
using testsupport::GLDeviceTest;

namespace {

const video::SColor kSky(255, 180, 197, 255);

// Gives each test the room, the light and a camera. Tests place frozen characters with
// addCharacter and then call render, which draws the whole scene as it stands; closeUp and
// cycleSheet also end in render. Characters stay in the scene until removed, so earlier ones can
// appear in later pictures of the same test.
class MeshesRenderTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this return the
        // lines below would run on a device that is not ready.
        if (HasFatalFailure())
            return;
        camera = testsupport::addLightAndCamera(smgr);
        ASSERT_NE(testsupport::addRoom(device, driver->getTexture("wall.jpg"), driver->getTexture("grass.jpg")),
                  nullptr);
    }

    scene::IAnimatedMeshSceneNode* addCharacter(const char* mesh, const vector3df& position,
                                                const vector3df& rotation, f32 frame) {
        // A mesh that fails to load is reported with EXPECT, because ASSERT cannot be used in a
        // function that returns a value. Callers get null and must check before using the node.
        scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(smgr->getMesh(mesh));
        EXPECT_NE(node, nullptr) << mesh;
        if (!node)
            return nullptr;
        node->setPosition(position);
        node->setRotation(rotation);
        // At speed 0 the node keeps the frame set below, so the pose does not depend on when the
        // scene is drawn.
        node->setAnimationSpeed(0.f);
        node->setCurrentFrame(frame);
        return node;
    }

    // Draws the scene, saves it, and returns the colour at each world point.
    std::vector<video::SColor> render(const std::string& png, const std::vector<vector3df>& probes) {
        driver->beginScene(true, true, kSky);
        smgr->drawAll();
        std::vector<video::SColor> seen;
        for (const vector3df& p : probes) {
            // Projected after drawAll, which brings the camera's matrices up to date; before it, a
            // camera just moved would still project with its old view. The pixel shows whatever is
            // nearest to the camera there, so a probe must be on screen and not hidden. Results
            // keep the order of the probes.
            const core::position2di s =
                smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(p, camera);
            seen.push_back(backBufferPixel(s.X, s.Y));
        }
        EXPECT_TRUE(saveBackBuffer(png));
        driver->endScene();
        return seen;
    }

    // Moves the camera close to a point (for a detailed look) and back.
    void closeUp(const vector3df& target, const vector3df& from, const std::string& png) {
        camera->setPosition(from);
        camera->setTarget(target);
        render(png, {});
        // Returns to this fixed view, not to the one found on entry, so a test that placed the
        // camera elsewhere would not get its own view back.
        camera->setPosition({0.f, 1.f, 10.f});
        camera->setTarget({0.f, 4.f, 0.f});
    }

    // Compares red with the other channels, so shading matters less than hue: (150, 80, 80)
    // passes, (150, 100, 80) does not, as 150 is not above 160.
    static bool reddish(video::SColor c) { return c.getRed() > c.getGreen() + 60 && c.getRed() > c.getBlue() + 60; }

    // Instances side by side at evenly spaced frames of one loop, seen from close by.
    void cycleSheet(const char* mesh, const vector3df& rotation, f32 loopFrames, f32 spacing,
                    const vector3df& first, const vector3df& cameraOffset, const std::string& png) {
        constexpr int kPoses = 5;
        std::vector<scene::ISceneNode*> nodes;
        // The loop's end is left out because it repeats the start: 5000 frames give poses at 0,
        // 1000, 2000, 3000 and 4000. The product is a float before the division, so short loops
        // are not cut to whole frames.
        for (int i = 0; i < kPoses; ++i)
            nodes.push_back(addCharacter(mesh, first + vector3df(spacing * i, 0.f, 0.f), rotation,
                                         loopFrames * i / kPoses));
        // Five poses span four gaps: starting at x = -2.6 with a spacing of 1.3, the middle is
        // -2.6 + 1.3 * 4 / 2 = 0.
        const vector3df middle = first + vector3df(spacing * (kPoses - 1) / 2.f, 0.f, 0.f);
        closeUp(middle, middle + cameraOffset, png);
        // Takes the row out again so that it does not show in later pictures. Entries are null
        // where a mesh failed to load.
        for (scene::ISceneNode* node : nodes)
            if (node)
                node->remove();
    }

    scene::ICameraSceneNode* camera = nullptr;
};

} // namespace

TEST_F(MeshesRenderTest, FlyingPeopleTumble) {
    // On their arcs out of the windows, as thrown (rotation x from -90 to -229) ...
    const f32 rotations[] = {-95.f, -150.f, -215.f};
    // Paired with the rotations by index, so each thrown person has its own tilt and its own pose.
    const f32 frames[] = {0.f, 1250.f, 3100.f};
    for (int i = 0; i < 3; ++i)
        addCharacter("person.b3d", {-3.f + 3.f * i, 6.5f, 1.5f}, {rotations[i], 0.f, 0.f}, frames[i]);
    // ... one at its start point inside a window ...
    addCharacter("person.b3d", {4.4f, 7.9f, -2.f}, {-120.f, 0.f, 0.f}, 2000.f);
    // ... and one standing the way the model is built, for reference.
    addCharacter("person.b3d", {0.f, 2.5f, 2.f}, {0.f, 0.f, 0.f}, 600.f);
    // Both probes are on the standing person, which is not rotated, so they are plain offsets from
    // its position (0, 2.5, 2): 0.22 up for the chest, 0.3 down and 0.1 sideways for the thigh.
    const std::vector<video::SColor> seen = render("meshes_people.png", {{0.f, 2.72f, 2.f}, {0.1f, 2.2f, 2.f}});
    // Shirt at the chest, dark trousers at the thighs.
    EXPECT_GT(seen[0].getBlue(), seen[0].getRed() + 40) << "blue shirt";
    EXPECT_LT(seen[1].getAverage(), 110) << "dark trousers";
    closeUp({0.f, 2.5f, 2.f}, {0.f, 2.7f, 4.5f}, "meshes_person_close.png");
    cycleSheet("person.b3d", {}, 5000.f, 1.3f, {-2.6f, 4.f, 3.f}, {0.f, 0.3f, 4.2f}, "meshes_person_cycle.png");
}

TEST_F(MeshesRenderTest, PinnedPersonShowsItsInsides) {
    scene::IAnimatedMeshSceneNode* pinned = addCharacter("person.b3d", {1.5f, 3.5f, 0.1f}, {0.f, 0.f, 25.f}, 900.f);
    ASSERT_NE(pinned, nullptr);
    // As a child of the person, the interior takes over its position and its 25 degree tilt and
    // needs no placing of its own.
    scene::IAnimatedMeshSceneNode* interior =
        smgr->addAnimatedMeshSceneNode(smgr->getMesh("interior.b3d"), pinned);
    ASSERT_NE(interior, nullptr);
    // Without lighting the insides keep their full colour, however the light falls on the body.
    interior->setMaterialFlag(video::EMF_LIGHTING, false);
    scene::IAnimatedMeshSceneNode* other = addCharacter("person.b3d", {-1.5f, 3.5f, 0.1f}, {0.f, 0.f, -40.f}, 2500.f);
    ASSERT_NE(other, nullptr);
    smgr->addAnimatedMeshSceneNode(smgr->getMesh("interior.b3d"), other)->setMaterialFlag(video::EMF_LIGHTING, false);
    // The absolute matrix is otherwise refreshed only when the scene is animated, so without this
    // call the chest would be transformed with a matrix that lacks the position and tilt set
    // above.
    pinned->updateAbsolutePosition();
    vector3df chest(-0.1f, 0.12f, 0.15f);
    // Turns the point from model into world space in place: tilted by 25 degrees and moved, (-0.1,
    // 0.12, 0.15) becomes about (1.36, 3.57, 0.25).
    pinned->getAbsoluteTransformation().transformVect(chest);
    const std::vector<video::SColor> seen = render("meshes_pinned.png", {chest});
    EXPECT_TRUE(reddish(seen[0])) << "gore on the chest";
    closeUp({1.5f, 3.5f, 0.1f}, {1.5f, 3.6f, 2.5f}, "meshes_pinned_close.png");
}

TEST_F(MeshesRenderTest, DucksWalkBothWays) {
    scene::IAnimatedMeshSceneNode* right = addCharacter("duck.x", {2.f, 0.08f, 3.f}, {90.f, -90.f, 0.f}, 0.f);
    addCharacter("duck.x", {-2.f, 0.08f, 3.f}, {90.f, 90.f, 0.f}, 40.f);
    ASSERT_NE(right, nullptr);
    right->setJointMode(scene::EJUOR_READ);
    // Measured from the first duck's position (2, 0.08, 3): the body 0.16 up, the head 0.43 up and
    // 0.15 along x.
    const std::vector<video::SColor> seen =
        render("meshes_ducks.png", {{2.f, 0.24f, 3.f}, {2.f + 0.15f, 0.08f + 0.43f, 3.f}});
    EXPECT_GT(seen[0].getAverage(), 80) << "grey body";
    EXPECT_GT(seen[1].getGreen(), seen[1].getRed() + 30) << "green head";
    closeUp({2.f, 0.3f, 3.f}, {1.6f, 0.6f, 4.6f}, "meshes_duck_close.png");
    cycleSheet("duck.x", {90.f, -90.f, 0.f}, 100.f, 0.5f, {-1.f, 0.08f, 6.f}, {0.f, 0.4f, 1.8f},
               "meshes_duck_cycle.png");
}

TEST_F(MeshesRenderTest, DemonsFlyBothWays) {
    addCharacter("demon.b3d", {1.5f, 2.5f, 3.f}, {0.f, -90.f, 0.f}, 0.f);
    addCharacter("demon.b3d", {-1.5f, 3.f, 3.f}, {0.f, 90.f, 0.f}, 500.f);
    // The probe is the first demon's own position, which its rotation does not shift.
    const std::vector<video::SColor> seen = render("meshes_demons.png", {{1.5f, 2.5f, 3.f}});
    EXPECT_TRUE(reddish(seen[0])) << "red body";
    closeUp({1.5f, 2.6f, 3.f}, {1.2f, 2.9f, 5.f}, "meshes_demon_close.png");
    cycleSheet("demon.b3d", {0.f, -90.f, 0.f}, 2000.f, 1.f, {-2.f, 3.f, 5.f}, {0.f, 0.6f, 3.f},
               "meshes_demon_cycle.png");
}

TEST_F(MeshesRenderTest, ShellAndGibs) {
    const char* names[] = {"shell.b3d", "person_gib0.b3d", "person_gib1.b3d", "person_gib2.b3d"};
    for (int i = 0; i < 4; ++i)
        addCharacter(names[i], {-0.45f + 0.3f * i, 3.f, 6.f}, {20.f * i, 30.f, 60.f}, 0.f);
    // Only the last of the four is checked for colour: at i = 3 its x is -0.45 + 0.9 = 0.45. For
    // the others the test checks only that a node was made.
    const std::vector<video::SColor> seen = render("meshes_debris.png", {{0.45f, 3.f, 6.f}});
    EXPECT_TRUE(reddish(seen[0])) << "gib";
    closeUp({0.f, 3.f, 6.f}, {0.f, 3.1f, 7.2f}, "meshes_debris_close.png");
}
