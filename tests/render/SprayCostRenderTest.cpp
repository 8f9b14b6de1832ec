// Particles that the floor hides for good are shrunk to nothing. The picture must not
// change: the same seeded bursts are drawn with the game's sprays and with bursts that leave
// every particle as it is, and the frames are compared.
#include "Effects.h"
#include "SprayAffector.h"
#include "render/SprayNode.h"
#include "render/SpriteOutlines.h"
#include "render/SpriteShader.h"
#include "TestDevices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

using namespace irr;

namespace {

const video::SColor kSky(255, 180, 197, 255);
constexpr u32 kStartMs = 1000;
constexpr u32 kFrameMs = 17;
// Frames compared: the bursts in the air, then falling through the floor, where the first
// particles are shrunk while the others are still in sight.
constexpr int kComparedFrames[] = {50, 58, 62, 66};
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

    // The scene as it stands, drawn once: its pixels.
    std::vector<video::SColor> drawFrame() {
        EXPECT_TRUE(driver->beginScene(true, true, kSky));
        smgr->drawAll();
        std::vector<video::SColor> pixels = backBufferPixels();
        driver->endScene();
        return pixels;
    }

    // Frames 1 to the last of `shown`, kFrameMs apart from kStartMs: the pixels of the frames
    // shown, with atShown called at each of those while it is still the current frame.
    std::vector<std::vector<video::SColor>> drawFrames(const std::vector<int>& shown,
                                                       const std::function<void()>& atShown = nullptr) {
        std::vector<std::vector<video::SColor>> frames;
        for (int frame = 1; frame <= shown.back(); ++frame) {
            setTime(kStartMs + frame * kFrameMs);
            EXPECT_TRUE(driver->beginScene(true, true, kSky));
            smgr->drawAll();
            if (std::find(shown.begin(), shown.end(), frame) != shown.end()) {
                frames.push_back(backBufferPixels());
                if (atShown)
                    atShown();
            }
            driver->endScene();
        }
        return frames;
    }

    struct Outcome {
        std::vector<video::SColor> room;   // the room before the bursts
        std::vector<std::vector<video::SColor>> frames; // the compared ones
        std::vector<int> shrunk; // particles shrunk in each compared frame, blood and feathers
    };

    // A person's big blood burst and a duck's feathers, seeded, drawn to the last frame compared.
    // With keepAll the bursts shrink no particle.
    Outcome drawBursts(bool keepAll) {
        device->getRandomizer()->reset();
        srand(77);
        setTime(kStartMs);
        Outcome outcome;
        outcome.room = drawFrame();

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

        outcome.frames = drawFrames(std::vector<int>(std::begin(kComparedFrames), std::end(kComparedFrames)),
                                    [&] { outcome.shrunk.push_back(shrunk[0] + shrunk[1]); });
        effects.sn->remove();
        return outcome;
    }
};

// The sprays draw each sprite only over its outline; the engine's own particle system draws
// its whole square. The same seeded bursts of every sprite, drawn both ways, must look the same.
class CroppedSpraysRenderTest : public SprayCostRenderTest {
protected:
    // A burst as the sprays made it with the engine's particle system: whole squares.
    scene::IParticleSystemSceneNode* wholeSquareBurst(Effects& effects, video::ITexture* texture,
                                                      core::vector3df position, core::vector3df direction,
                                                      u32 perSecond, u32 emitMs) {
        rand(); // the debris' two draws, as particleSpray makes them
        rand();
        scene::IParticleSystemSceneNode* ps = smgr->addParticleSystemSceneNode(false, effects.sn, -1, position);
        const core::dimension2df size(0.4f, 0.4f);
        const video::SColor colour(0, 255, 255, 255);
        scene::IParticleEmitter* emitter =
            ps->createBoxEmitter(core::aabbox3df(-0.01f, -0.01f, -0.01f, 0.01f, 0.01f, 0.01f), direction, perSecond,
                                 perSecond, colour, colour, 5000, 5000, 40, size, size);
        ps->setEmitter(emitter);
        emitter->drop();
        scene::IParticleAffector* gravity = ps->createGravityAffector(core::vector3df(0, -0.01f, 0), 1000);
        ps->addAffector(gravity);
        gravity->drop();
        scene::IParticleAffector* ender = new SprayAffector(ps, smgr, device->getTimer()->getTime() + emitMs);
        ps->addAffector(ender);
        ender->drop();
        ps->setMaterialFlag(video::EMF_LIGHTING, false);
        ps->setMaterialTexture(0, texture);
        ps->setMaterialType(video::EMT_TRANSPARENT_ALPHA_CHANNEL);
        return ps;
    }

    // Bursts of every sprite, near and far, seeded, drawn for the frames listed; first the
    // room before them.
    std::vector<std::vector<video::SColor>> drawSprays(bool wholeSquares, const std::vector<int>& shown) {
        device->getRandomizer()->reset();
        srand(91);
        setTime(kStartMs);
        std::vector<std::vector<video::SColor>> frames = {drawFrame()};
        Effects effects(device);
        effects.sn = smgr->addEmptySceneNode();
        effects.sn->setPosition(core::vector3df(0.5f, 3.0f, 2.0f));
        struct Burst {
            const char* texture;
            core::vector3df position, direction;
            u32 perSecond, emitMs;
        } bursts[] = {
            {"blood.tga", {-1.5f, 0, 0}, {0, 0.005f, 0}, 4000, 100},
            {"tubing0.tga", {0, 0.5f, 3}, {0, 0.007f, 0}, 300, 50},
            {"tubing1.tga", {1, 0.5f, 3}, {0, 0.007f, 0}, 300, 50},
            {"feather.tga", {2, 1, -2}, {0, 0.007f, 0}, 1000, 50},
            {"spider.tga", {-3, 1, 1}, {0, 0.007f, 0}, 1000, 50},
        };
        for (const Burst& b : bursts) {
            video::ITexture* texture = driver->getTexture(b.texture);
            EXPECT_NE(sprite::findOutline(texture->getName().getPath().c_str()), nullptr) << b.texture;
            if (wholeSquares)
                wholeSquareBurst(effects, texture, b.position, b.direction, b.perSecond, b.emitMs);
            else
                effects.particleSpray(texture, nullptr, 0, b.position, b.direction, b.perSecond, b.emitMs, 5000, 0.4f);
        }
        for (std::vector<video::SColor>& frame : drawFrames(shown))
            frames.push_back(std::move(frame));
        effects.sn->remove();
        return frames;
    }
};

TEST_F(CroppedSpraysRenderTest, OutlinesDrawWhatWholeSquaresDraw) {
    const std::vector<int> shown = {8, 20, 40, 60};
    const auto whole = drawSprays(true, shown);
    const auto cropped = drawSprays(false, shown);
    ASSERT_EQ(whole.size(), shown.size() + 1);
    ASSERT_EQ(cropped.size(), shown.size() + 1);
    const std::vector<video::SColor>& room = whole[0];
    constexpr int kLevels = 2;              // a channel may move by this much ...
    constexpr double kShareAllowed = 0.001; // ... in all but this share of the pixels
    for (size_t f = 0; f < shown.size(); ++f) {
        const std::vector<video::SColor>& a = whole[f + 1];
        const std::vector<video::SColor>& b = cropped[f + 1];
        int differing = 0, sprayed = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            const int d = std::max({std::abs(static_cast<int>(a[i].getRed()) - static_cast<int>(b[i].getRed())),
                                    std::abs(static_cast<int>(a[i].getGreen()) - static_cast<int>(b[i].getGreen())),
                                    std::abs(static_cast<int>(a[i].getBlue()) - static_cast<int>(b[i].getBlue()))});
            differing += d > kLevels;
            sprayed += a[i] != room[i];
        }
        std::printf("frame %d: %d pixels show the sprays; %d of %zu differ by more than %d levels\n", shown[f],
                    sprayed, differing, a.size(), kLevels);
        EXPECT_LE(differing, static_cast<int>(kShareAllowed * a.size())) << "frame " << shown[f];
        EXPECT_GT(sprayed, 2000) << "the sprays must be in sight in frame " << shown[f];
    }
}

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

// White sprites draw through the sprite shader, tinted ones through the engine's material.
// The same seeded bursts, white and tinted, drawn with the shader and with the engine's
// material everywhere, must give the same pixels.
class SpriteShaderRenderTest : public SprayCostRenderTest {
protected:
    std::vector<std::vector<video::SColor>> drawWhiteAndTinted(bool engineMaterialOnly, const std::vector<int>& shown) {
        if (engineMaterialOnly)
            smgr->getParameters()->setAttribute(SpriteShader::kParameter, video::EMT_TRANSPARENT_ALPHA_CHANNEL);
        device->getRandomizer()->reset();
        srand(53);
        setTime(kStartMs);
        Effects effects(device);
        effects.sn = smgr->addEmptySceneNode();
        effects.sn->setPosition(core::vector3df(0.5f, 3.0f, 2.0f));
        const video::SColor tint(0, 255, 140, 90);
        struct Burst {
            const char* texture;
            core::vector3df position;
            bool tinted;
        } bursts[] = {
            {"blood.tga", {-1.5f, 0, 0}, false},   {"blood.tga", {-1.2f, 0, 0.3f}, true},
            {"tubing0.tga", {0, 0.5f, 3}, false},  {"tubing1.tga", {1, 0.5f, 3}, true},
            {"feather.tga", {2, 1, -2}, false},    {"spider.tga", {-3, 1, 1}, true},
        };
        for (const Burst& b : bursts) {
            scene::IParticleSystemSceneNode* ps = effects.particleSpray(
                driver->getTexture(b.texture), nullptr, 0, b.position, {0, 0.006f, 0}, 1500, 60, 5000, 0.4f);
            if (b.tinted) {
                ps->getEmitter()->setMinStartColor(tint);
                ps->getEmitter()->setMaxStartColor(tint);
            }
        }
        const auto frames = drawFrames(shown);
        effects.sn->remove();
        return frames;
    }
};

TEST_F(SpriteShaderRenderTest, DrawsWhiteAndTintedSpritesAsTheEnginesMaterialDoes) {
    ASSERT_NE(SpriteShader::materialType(smgr), video::EMT_TRANSPARENT_ALPHA_CHANNEL)
        << "the OpenGL driver here runs GLSL, so the sprays must draw through the sprite shader";
    const std::vector<int> shown = {6, 20, 45};
    const auto shader = drawWhiteAndTinted(false, shown);
    const auto engine = drawWhiteAndTinted(true, shown);
    ASSERT_EQ(shader.size(), shown.size());
    ASSERT_EQ(engine.size(), shown.size());
    for (size_t f = 0; f < shown.size(); ++f) {
        int differing = 0, tinted = 0;
        for (size_t i = 0; i < shader[f].size(); ++i) {
            differing += shader[f][i] != engine[f][i];
            const video::SColor c = engine[f][i];
            tinted += c.getRed() > 200 && c.getGreen() > 100 && c.getGreen() < 170 && c.getBlue() < 120;
        }
        EXPECT_EQ(differing, 0) << "frame " << shown[f];
        EXPECT_GT(tinted, 50) << "the tinted bursts must be in sight in frame " << shown[f];
    }
}

TEST(SpriteShaderSoftwareTest, DriversWithoutGlslKeepTheEnginesMaterial) {
    for (video::E_DRIVER_TYPE type : {video::EDT_NULL, video::EDT_BURNINGSVIDEO}) {
        IrrlichtDevice* device = testsupport::createTestDevice(type, false);
        ASSERT_NE(device, nullptr) << type;
        const video::E_MATERIAL_TYPE made = SpriteShader::materialType(device->getSceneManager());
        EXPECT_EQ(made, video::EMT_TRANSPARENT_ALPHA_CHANNEL) << type;
        video::SMaterial material;
        material.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
        const video::SMaterial before = material;
        SpriteShader::use(material, made);
        EXPECT_TRUE(material == before) << type;
        device->drop();
    }
}

// Particles the back wall or the floor hides are not drawn. Bursts behind the wall, by its
// windows and its edges, and bursts falling through the floor, drawn with those particles
// skipped and with every particle drawn, must give the same pixels, and the skipping must have
// had something to skip.
TEST_F(SprayCostRenderTest, ParticlesBehindTheWallOrUnderTheFloorAreSkippedWithoutChangingThePicture) {
    const std::vector<int> shown = {10, 30, 60};
    auto draw = [&](bool skipHidden, std::vector<u32>& skipped) {
        device->getRandomizer()->reset();
        srand(29);
        setTime(kStartMs);
        Effects effects(device);
        effects.sn = smgr->addEmptySceneNode();
        // Behind the wall, rising; and low over the floor, flying down and sideways so fast
        // that they could still come out from under it (the sprays shrink only the particles
        // that never can).
        const struct {
            core::vector3df at, direction;
        } places[] = {{{-2.2f, 8, -1.5f}, {0, 0.006f, 0}}, {{0.9f, 8, -1}, {0, 0.006f, 0}},
                      {{-7.5f, 4, -1}, {0, 0.006f, 0}},    {{4.4f, 11.5f, -2}, {0, 0.006f, 0}},
                      {{2, 3, -0.5f}, {0, 0.006f, 0}},     {{-3, 0.3f, 2}, {0.004f, -0.003f, 0}},
                      {{2, 0.3f, 4}, {-0.003f, -0.003f, 0.002f}}};
        std::vector<SprayNode*> bursts;
        for (const auto& place : places)
            bursts.push_back(static_cast<SprayNode*>(effects.particleSpray(
                driver->getTexture("blood.tga"), nullptr, 0, place.at, place.direction, 2000, 80, 5000, 0.4f)));
        for (SprayNode* burst : bursts)
            burst->skipHidden = skipHidden;
        const auto frames = drawFrames(shown, [&] {
            u32 n = 0;
            for (SprayNode* burst : bursts)
                n += burst->skippedLastDrawn();
            skipped.push_back(n);
        });
        effects.sn->remove();
        return frames;
    };
    const std::vector<video::SColor> room = drawFrame();
    std::vector<u32> skippedNone, skipped;
    const auto everyParticle = draw(false, skippedNone);
    const auto skipping = draw(true, skipped);
    ASSERT_EQ(everyParticle.size(), shown.size());
    ASSERT_EQ(skipping.size(), shown.size());
    for (size_t f = 0; f < shown.size(); ++f) {
        int differing = 0, sprayed = 0;
        for (size_t i = 0; i < room.size(); ++i) {
            differing += everyParticle[f][i] != skipping[f][i];
            sprayed += everyParticle[f][i] != room[i];
        }
        std::printf("frame %d: %u particles skipped, %d pixels show the bursts, %d differ\n", shown[f], skipped[f],
                    sprayed, differing);
        EXPECT_EQ(differing, 0) << "frame " << shown[f];
        EXPECT_GT(skipped[f], 50u) << "frame " << shown[f];
        EXPECT_GT(sprayed, 300) << "bursts must show through the windows and past the edges in frame " << shown[f];
    }
}

} // namespace
