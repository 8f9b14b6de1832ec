#include "Effects.h"
#include "TestDevices.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace irr;
using testsupport::GLDeviceTest;

namespace {

// The game's look: its sky, its camera and its light.
const video::SColor kSky(255, 180, 197, 255);
const core::vector3df kCameraPosition(0, 1, 10);
const core::vector3df kCameraTarget(0, 4, 0);
const core::vector3df kLightPosition(20, 50, 0);
constexpr f32 kLightRadius = 40.0f;
const video::SColorf kGrey(0.8f, 0.8f, 0.8f);

const core::vector3df kTargetPosition(0, 3, 2);
constexpr u32 kStartMs = 1000;
constexpr u32 kFrameMs = 30;
constexpr int kFrames = 6; // about 150 ms after the shot

bool isSky(video::SColor c) { return c.color == kSky.color; }
bool isBloody(video::SColor c) { return c.getRed() > c.getGreen() + 40 && c.getRed() > c.getBlue() + 40; }
// The score text (255,166,222): red above blue above green.
bool isPink(video::SColor c) {
    return c.getRed() > c.getBlue() + 10 && c.getBlue() > c.getGreen() + 20 && c.getGreen() > 100;
}

class EffectsRenderTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        smgr->addCameraSceneNode(nullptr, kCameraPosition, kCameraTarget);
        smgr->addLightSceneNode(nullptr, kLightPosition, kGrey, kLightRadius);
        smgr->setAmbientLight(kGrey);
    }
    void TearDown() override {
        if (cube)
            cube->drop();
        GLDeviceTest::TearDown();
    }

    // The game's gib when the media have it, else a small cube.
    scene::IAnimatedMesh* meshOrCube(const char* name) {
        if (device->getFileSystem()->existFile(name))
            if (scene::IAnimatedMesh* mesh = smgr->getMesh(name))
                return mesh;
        if (!cube) {
            scene::IMesh* box = smgr->getGeometryCreator()->createCubeMesh({0.2f, 0.2f, 0.2f});
            cube = new scene::SAnimatedMesh(box);
            box->drop();
        }
        return cube;
    }

    // The game's blood when the media have it, else a soft red dot.
    video::ITexture* bloodTexture() {
        if (device->getFileSystem()->existFile("blood.tga"))
            if (video::ITexture* texture = driver->getTexture("blood.tga"))
                return texture;
        constexpr u32 size = 16;
        video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, {size, size});
        for (u32 y = 0; y < size; ++y)
            for (u32 x = 0; x < size; ++x) {
                const f32 dx = x - 7.5f, dy = y - 7.5f;
                const bool inside = dx * dx + dy * dy < 7.5f * 7.5f;
                image->setPixel(x, y, video::SColor(inside ? 255 : 0, 150, 0, 0));
            }
        video::ITexture* texture = driver->addTexture("fallback_blood", image);
        image->drop();
        return texture;
    }

    // Renders frames kFrameMs apart from kStartMs on and leaves the last one open for reading.
    void renderFrames() {
        for (int frame = 0; frame < kFrames; ++frame) {
            setTime(kStartMs + frame * kFrameMs);
            ASSERT_TRUE(driver->beginScene(true, true, kSky));
            smgr->drawAll();
            if (frame + 1 < kFrames)
                driver->endScene();
        }
    }

    struct Counts {
        int bloody = 0, pink = 0, other = 0;
        core::rect<s32> bloodExtent{10000, 10000, -10000, -10000}; // inclusive pixel bounds
    };
    // Pixels within 150 of the target's screen point, by kind.
    Counts countNearTarget() {
        const core::position2d<s32> centre =
            smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(kTargetPosition);
        Counts counts;
        for (int y = centre.Y - 150; y <= centre.Y + 150; ++y)
            for (int x = centre.X - 150; x <= centre.X + 150; ++x) {
                const video::SColor c = backBufferPixel(x, y);
                if (isBloody(c)) {
                    ++counts.bloody;
                    counts.bloodExtent.addInternalPoint(x, y);
                }
                else if (isPink(c))
                    ++counts.pink;
                else if (!isSky(c))
                    ++counts.other;
            }
        return counts;
    }

    // The font when the media have it, else the engine's own under its name.
    void provideFont() {
        if (!device->getFileSystem()->existFile("font1.bmp") || !guienv->getFont("font1.bmp"))
            guienv->addFont("font1.bmp", guienv->getBuiltInFont());
    }

    scene::SAnimatedMesh* cube = nullptr;
};

TEST_F(EffectsRenderTest, PersonBurstShowsBloodAndGibs) {
    provideFont();
    setTime(kStartMs);
    Effects effects(device);
    effects.sn = smgr->addEmptySceneNode();
    effects.sn->setPosition(kTargetPosition);
    scene::IAnimatedMesh* gibs[3] = {meshOrCube("person_gib0.b3d"), meshOrCube("person_gib1.b3d"),
                                     meshOrCube("person_gib2.b3d")};
    srand(2024);
    effects.particleSpray(bloodTexture(), gibs, 3, {0, 0, 0}, {0, 0.005f, 0}, 4000, 100, 5000, 0.4f);
    effects.flyText(L"200");

    renderFrames();
    const Counts counts = countNearTarget();
    EXPECT_TRUE(saveBackBuffer("effects_burst.png"));
    driver->endScene();
    std::printf("near the target: %d blood, %d pink, %d other pixels; blood spans %dx%d px\n", counts.bloody,
                counts.pink, counts.other, counts.bloodExtent.getWidth() + 1, counts.bloodExtent.getHeight() + 1);

    EXPECT_GT(counts.bloody, 500) << "no blood near the target";
    // The gibs (red-brown meat, or grey cubes without the media) leave shaded pixels of
    // their own besides the blood.
    EXPECT_GT(counts.other, 50) << "no gibs near the target";
    // Particles 0.4 units wide are about 26 px here; at the engine's default 5 units a
    // single one would cover more than 300 px.
    EXPECT_LT(counts.bloodExtent.getWidth(), 150);
    EXPECT_LT(counts.bloodExtent.getHeight(), 150);
}

TEST_F(EffectsRenderTest, ScoreTextFloatsUpInPink) {
    provideFont();
    setTime(kStartMs);
    Effects effects(device);
    effects.sn = smgr->addEmptySceneNode();
    effects.sn->setPosition(kTargetPosition);
    effects.flyText(L"200");

    renderFrames();
    const Counts counts = countNearTarget();
    EXPECT_TRUE(saveBackBuffer("effects_text.png"));
    driver->endScene();

    EXPECT_GT(counts.pink, 20) << "no score text near the target";
    EXPECT_EQ(counts.bloody, 0);
}

} // namespace
