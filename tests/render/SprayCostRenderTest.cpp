// Particles that the floor hides for good are shrunk to nothing. The picture must not
// change: the same seeded bursts are drawn with the game's sprays and with bursts that leave
// every particle as it is, and the frames are compared.
#include "Effects.h"
#include "SprayAffector.h"
#include "TestDevices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

using namespace irr;

namespace {

const video::SColor kSky(255, 180, 197, 255);
constexpr u32 kStartMs = 1000;
constexpr u32 kFrameMs = 17;
// Frames compared: the bursts in the air, then falling through the floor, where the first
// particles are shrunk while the others are still in sight.
constexpr int kComparedFrames[] = {50, 58, 62, 66};
constexpr int kFrames = 66;
// The frames came out identical when this was written; the tolerance leaves room for
// rounding only.
constexpr int kTolerance = 1;              // channel levels a pixel may differ by
constexpr int kDifferingPixelsAllowed = 0; // pixels beyond that

// Counts the particles that the game's affector, which runs before it, has shrunk.
class CountShrunk : public scene::IParticleAffector {
public:
    explicit CountShrunk(int& shrunk) : shrunk(shrunk) {}
    void affect(u32, scene::SParticle* particles, u32 count) override {
        shrunk = 0;
        for (u32 i = 0; i < count; ++i)
            shrunk += particles[i].size.Width == 0.0f;
    }
    scene::E_PARTICLE_AFFECTOR_TYPE getType() const override { return scene::EPAT_NONE; }
    int& shrunk;
};

// Stands in for the game's affector and leaves the particles alone: the bursts as they were
// before hidden particles were shrunk.
class KeepEveryParticle : public scene::IParticleAffector {
public:
    explicit KeepEveryParticle(scene::IParticleSystemSceneNode* node, u32 endTime) : node(node), endTime(endTime) {}
    void affect(u32 now, scene::SParticle*, u32) override {
        if (now >= endTime)
            node->setEmitter(nullptr);
    }
    scene::E_PARTICLE_AFFECTOR_TYPE getType() const override { return scene::EPAT_NONE; }
    scene::IParticleSystemSceneNode* node;
    u32 endTime;
};

class SprayCostRenderTest : public testsupport::GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        testsupport::addLightAndCamera(smgr);
        ASSERT_NE(testsupport::addRoom(device, driver->getTexture("wall.jpg"), driver->getTexture("grass.jpg")), nullptr);
    }

    struct Outcome {
        std::vector<video::SColor> room;   // the room before the bursts
        std::vector<std::vector<video::SColor>> frames; // the compared ones
        std::vector<int> shrunk; // particles shrunk in each compared frame, blood and feathers
    };

    // A person's big blood burst and a duck's feathers, seeded, drawn for kFrames frames.
    // With keepAll the bursts shrink no particle.
    Outcome drawBursts(bool keepAll) {
        device->getRandomizer()->reset();
        srand(77);
        setTime(kStartMs);
        Outcome outcome;
        EXPECT_TRUE(driver->beginScene(true, true, kSky));
        smgr->drawAll();
        outcome.room = backBufferPixels();
        driver->endScene();

        Effects effects(device);
        effects.sn = smgr->addEmptySceneNode();
        effects.sn->setPosition(core::vector3df(-1, 2.5f, 3));
        std::vector<scene::IParticleSystemSceneNode*> bursts = {
            effects.particleSpray(driver->getTexture("blood.tga"), nullptr, 0, {0, 0, 0}, {0, 0.005f, 0}, 4000, 100,
                                  5000, 0.4f),
            effects.particleSpray(driver->getTexture("feather.tga"), nullptr, 0, {0.5f, 0, 0}, {0, 0.007f, 0}, 1000,
                                  50, 5000, 0.4f)};
        if (keepAll)
            for (scene::IParticleSystemSceneNode* burst : bursts) {
                const core::list<scene::IParticleAffector*>& affectors = burst->getAffectors();
                const u32 endTime = static_cast<const SprayAffector*>(*affectors.getLast())->endTime;
                scene::IParticleAffector* gravity = *affectors.begin();
                gravity->grab();
                burst->removeAllAffectors();
                burst->addAffector(gravity);
                gravity->drop();
                scene::IParticleAffector* keeper = new KeepEveryParticle(burst, endTime);
                burst->addAffector(keeper);
                keeper->drop();
            }

        int shrunk[2] = {0, 0};
        for (size_t b = 0; b < bursts.size(); ++b) {
            scene::IParticleAffector* counter = new CountShrunk(shrunk[b]);
            bursts[b]->addAffector(counter);
            counter->drop();
        }

        for (int frame = 1; frame <= kFrames; ++frame) {
            setTime(kStartMs + frame * kFrameMs);
            EXPECT_TRUE(driver->beginScene(true, true, kSky));
            smgr->drawAll();
            if (std::find(std::begin(kComparedFrames), std::end(kComparedFrames), frame) != std::end(kComparedFrames)) {
                outcome.frames.push_back(backBufferPixels());
                outcome.shrunk.push_back(shrunk[0] + shrunk[1]);
            }
            driver->endScene();
        }
        effects.sn->remove();
        return outcome;
    }
};

TEST_F(SprayCostRenderTest, ShrinkingHiddenParticlesLeavesTheFrameAsItWas) {
    const Outcome keptAll = drawBursts(true);
    const Outcome game = drawBursts(false);
    ASSERT_EQ(keptAll.frames.size(), std::size(kComparedFrames));
    ASSERT_EQ(game.frames.size(), std::size(kComparedFrames));
    for (size_t f = 0; f < std::size(kComparedFrames); ++f) {
        const std::vector<video::SColor>& kept = keptAll.frames[f];
        const std::vector<video::SColor>& shrunk = game.frames[f];
        int differing = 0, worst = 0, sprayed = 0;
        for (size_t i = 0; i < kept.size(); ++i) {
            const video::SColor a = kept[i], b = shrunk[i];
            const int d = std::max({std::abs(static_cast<int>(a.getRed()) - static_cast<int>(b.getRed())),
                                    std::abs(static_cast<int>(a.getGreen()) - static_cast<int>(b.getGreen())),
                                    std::abs(static_cast<int>(a.getBlue()) - static_cast<int>(b.getBlue()))});
            worst = std::max(worst, d);
            differing += d > kTolerance;
            sprayed += a != game.room[i];
        }
        std::printf("frame %d: %d particles shrunk, %d pixels show the bursts; %d differ by more than %d "
                    "levels, worst by %d\n",
                    kComparedFrames[f], game.shrunk[f], sprayed, differing, kTolerance, worst);
        EXPECT_EQ(keptAll.shrunk[f], 0) << "frame " << kComparedFrames[f];
        EXPECT_LE(differing, kDifferingPixelsAllowed) << "frame " << kComparedFrames[f];
        EXPECT_GT(sprayed, 100) << "the bursts must be in sight in frame " << kComparedFrames[f];
    }
    EXPECT_GT(game.shrunk.back(), 0) << "by the last frame compared, particles must be under the floor";
}

} // namespace
