/*
 * Checks the debris, particle bursts and floating texts that Effects creates around its scene
 * node, on a null-driver device whose clock moves only when a test sets it. The fixture builds one
 * mesh, one texture and a target node at (1, 2, 3) with the clock at 1000 ms; a test then triggers
 * an effect, moves the clock and calls drawAll, which runs animators and affectors. Results are
 * read back from the scene graph, since debris and texts hang under the root and bursts under the
 * target's node. Random values are pinned with srand, so the order and number of rand() calls are
 * part of what is tested.
 */
#include "Effects.h"
#include "ParabolaAnimator.h"
#include "SprayAffector.h"
#include "TestDevices.h"

#include <cstdlib>
#include <vector>

using namespace irr;
using testsupport::NullDeviceTest;

namespace {

// One debris piece draws eight numbers: its spin about x, y and z in degrees/s (each
// r % 100, negative when the next draw is odd), then its start offset dz and dx, each
// (r % 200 - 100) / 200 units from the centre.
struct Piece {
    // The sign comes from a second draw, so the spin uses six of the eight draws and the start
    // offset the other two.
    core::vector3df spin;
    // A world position, not an offset: the spray's centre already included. Only x and z are
    // scattered; y is the centre's own.
    core::vector3df start;
};

// Stands in for "font1.bmp": the NULL driver has no use for real glyphs, and this one
// remembers what the text node drew.
class RecordingFont : public gui::IGUIFont {
public:
    // Keeps only the latest call, so a test that reads the text or colour should have a single
    // text node in the scene.
    void draw(const core::stringw& text, const core::rect<s32>&, video::SColor color, bool, bool,
              const core::rect<s32>*) override {
        drawnText = text;
        drawnColour = color;
        ++draws;
    }
    core::dimension2d<u32> getDimension(const wchar_t*) const override { return {8, 8}; }
    s32 getCharacterFromPos(const wchar_t*, s32) const override { return -1; }
    void setKerningWidth(s32) override {}
    void setKerningHeight(s32) override {}
    s32 getKerningWidth(const wchar_t*, const wchar_t*) const override { return 0; }
    s32 getKerningHeight() const override { return 0; }
    void setInvisibleCharacters(const wchar_t*) override {}

    core::stringw drawnText;
    video::SColor drawnColour;
    int draws = 0;
};

// Shared ground for the debris and burst tests, and the base of the text tests, which only add a
// font.
class EffectsTest : public NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        scene::IMesh* cube = smgr->getGeometryCreator()->createCubeMesh();
        // The animated mesh takes its own reference to the cube, so dropping the creator's
        // reference below leaves it the sole owner.
        mesh = new scene::SAnimatedMesh(cube);
        cube->drop();
        video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, {4, 4});
        texture = driver->addTexture("particle", image);
        // The driver keeps the texture it made from the image; the image itself came from a create
        // call and has to be released here.
        image->drop();
        setTime(1000); // particle systems ignore a step at time 0
        effects = new Effects(device);
        // A null parent puts the node under the scene root, which owns it. The pointer in sn is
        // borrowed, so a test that removes the node also clears sn.
        effects->sn = smgr->addEmptySceneNode(nullptr, -1);
        effects->sn->setPosition({1, 2, 3});
    }
    // Undoes SetUp in reverse: the fixture's own objects go before the base class takes its turn.
    void TearDown() override {
        delete effects;
        // Gives up the reference from new; mesh nodes still in the scene hold their own.
        if (mesh)
            mesh->drop();
        NullDeviceTest::TearDown();
    }

    // Debris pieces hang under the scene root; the target's node is an empty node.
    std::vector<scene::ISceneNode*> pieces() {
        std::vector<scene::ISceneNode*> result;
        // Children are listed in the order they were added, so index i is the i-th piece thrown
        // and back() the newest. The tests match pieces to expected draws by this order.
        for (scene::ISceneNode* child : smgr->getRootSceneNode()->getChildren())
            if (child->getType() == scene::ESNT_ANIMATED_MESH)
                result.push_back(child);
        return result;
    }

    // Null unless the piece has exactly one animator and that one is a ParabolaAnimator, so a
    // second animator added to debris shows up here too.
    static ParabolaAnimator* flightOf(scene::ISceneNode* piece) {
        if (piece->getAnimators().size() != 1)
            return nullptr;
        return dynamic_cast<ParabolaAnimator*>(*piece->getAnimators().begin());
    }

    Effects* effects = nullptr;
    scene::SAnimatedMesh* mesh = nullptr;
    video::ITexture* texture = nullptr;
};

TEST_F(EffectsTest, MeshSprayPiecesShareTheVelocityButHaveTheirOwnStartAndSpin) {
    scene::IAnimatedMesh* meshes[3] = {mesh, mesh, mesh};
    const core::vector3df velocity(0.5f, 2, -1);
    // srand(77): the centre is the node (1, 2, 3) plus the offset (0, 1, 0).
    const Piece expected[3] = {
        {{30, 9, 93}, {1 + 80 / 200.0f, 3, 3 + 8 / 200.0f}},
        {{-49, -8, -93}, {1 - 15 / 200.0f, 3, 3 - 68 / 200.0f}},
        {{-64, -87, -44}, {1 - 18 / 200.0f, 3, 3 + 89 / 200.0f}},
    };
    srand(77);
    effects->meshSpray(meshes, 3, {0, 1, 0}, velocity, {0, -5, 0});
    // Three pieces at eight draws each use 24, so the next value must be the 25th of the sequence.
    EXPECT_EQ(rand(), 1325115360); // the 25th draw: nothing else was drawn

    const std::vector<scene::ISceneNode*> thrown = pieces();
    ASSERT_EQ(thrown.size(), 3u);
    // The flight's floor lies at y = -1, lower than the y = 0 below which a spray's centre is
    // lifted.
    const core::plane3df floor(core::vector3df(0, -1, 0), core::vector3df(0, 1, 0));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(thrown[i]->getParent(), smgr->getRootSceneNode());
        ParabolaAnimator* flight = flightOf(thrown[i]);
        ASSERT_NE(flight, nullptr);
        // The flight counts from the clock at the time of the spray, which SetUp left at 1000.
        EXPECT_EQ(flight->lastTime, 1000u);
        EXPECT_EQ(flight->position, expected[i].start);
        EXPECT_EQ(flight->velocity, velocity);
        EXPECT_EQ(flight->acceleration, core::vector3df(0, -5, 0));
        EXPECT_EQ(flight->angularVelocity, expected[i].spin);
        EXPECT_EQ(flight->floorPlane, floor);
        // meshSpray must drop its own reference after attaching the animator; a count of 2 would
        // mean a leak for every piece.
        EXPECT_EQ(flight->getReferenceCount(), 1); // the piece is its only owner
    }
}

TEST_F(EffectsTest, MeshSprayCentreBelowTheFloorIsLiftedButExactlyZeroStays) {
    struct Case {
        f32 offsetY; // the node stands at y = 2
        f32 startY;
    };
    // With the node at y = 2: -2.5 gives -0.5, which is lifted to 0.01; -2.0 gives exactly 0 and
    // stays; -1.5 gives 0.5 and stays; -200 gives -198 and is lifted to the same 0.01. The
    // comparison is therefore strictly below zero.
    const std::vector<Case> cases = {{-2.5f, 0.01f}, {-2.0f, 0.0f}, {-1.5f, 0.5f}, {-200.0f, 0.01f}};
    scene::IAnimatedMesh* meshes[1] = {mesh};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offsetY);
        effects->meshSpray(meshes, 1, {0, c.offsetY, 0}, {0, 0, 0}, {0, -5, 0});
        scene::ISceneNode* piece = pieces().back();
        EXPECT_FLOAT_EQ(flightOf(piece)->position.Y, c.startY);
        // Leaves no piece behind, so the next case finds just its own.
        piece->remove();
    }
}

TEST_F(EffectsTest, MeshSprayMissingMeshMakesNoPieceButKeepsTheDrawOrder) {
    scene::IAnimatedMesh* meshes[3] = {mesh, nullptr, mesh};
    srand(5);
    // The null in the middle still uses up its eight draws. The second node thus carries the third
    // spin, and (-73, 26, 60) belongs to no node; skipping the draws would give it to the second
    // node.
    effects->meshSpray(meshes, 3, {0, 0, 0}, {0, 1, 0}, {0, -5, 0});
    const std::vector<scene::ISceneNode*> thrown = pieces();
    ASSERT_EQ(thrown.size(), 2u);
    // srand(5) spins the pieces (-75, 10, 76), (-73, 26, 60) and (20, 28, -14).
    EXPECT_EQ(flightOf(thrown[0])->angularVelocity, core::vector3df(-75, 10, 76));
    EXPECT_EQ(flightOf(thrown[1])->angularVelocity, core::vector3df(20, 28, -14));
}

TEST_F(EffectsTest, ParticleSprayBuildsABurstUnderTheNode) {
    const core::vector3df direction(0, 0.005f, 0);
    scene::IParticleSystemSceneNode* ps =
        effects->particleSpray(texture, nullptr, 0, {0, 0.5f, 0}, direction, 4000, 100, 5000, 0.4f);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->getParent(), effects->sn);
    EXPECT_EQ(ps->getPosition(), core::vector3df(0, 0.5f, 0));

    scene::IParticleEmitter* emitter = ps->getEmitter();
    ASSERT_NE(emitter, nullptr);
    ASSERT_EQ(emitter->getType(), scene::EPET_BOX);
    // The assertion on the type just above is what permits this static_cast.
    const auto* box = static_cast<scene::IParticleBoxEmitter*>(emitter);
    EXPECT_EQ(box->getBox(), core::aabbox3df(-0.01f, -0.01f, -0.01f, 0.01f, 0.01f, 0.01f));
    EXPECT_EQ(box->getDirection(), direction);
    // Equal minimum and maximum make the rate, and below the lifetime and the size, the same for
    // the whole burst.
    EXPECT_EQ(box->getMinParticlesPerSecond(), 4000u);
    EXPECT_EQ(box->getMaxParticlesPerSecond(), 4000u);
    EXPECT_EQ(box->getMinStartColor(), video::SColor(0, 255, 255, 255));
    EXPECT_EQ(box->getMaxStartColor(), video::SColor(0, 255, 255, 255));
    EXPECT_EQ(box->getMinLifeTime(), 5000u);
    EXPECT_EQ(box->getMaxLifeTime(), 5000u);
    EXPECT_EQ(box->getMaxAngleDegrees(), 40);
    EXPECT_EQ(box->getMinStartSize(), core::dimension2df(0.4f, 0.4f));
    EXPECT_EQ(box->getMaxStartSize(), core::dimension2df(0.4f, 0.4f));

    const core::list<scene::IParticleAffector*>& affectors = ps->getAffectors();
    ASSERT_EQ(affectors.size(), 2u);
    // The order matters to these checks: gravity was added first, the affector that ends the burst
    // second. The latter reports no built-in type, so a dynamic_cast identifies it.
    auto it = affectors.begin();
    EXPECT_EQ((*it)->getType(), scene::EPAT_GRAVITY);
    ++it;
    auto* ender = dynamic_cast<SprayAffector*>(*it);
    ASSERT_NE(ender, nullptr);
    EXPECT_EQ(ender->getType(), scene::EPAT_NONE);
    EXPECT_EQ(ender->node, ps);
    // The clock's 1000 ms plus the 100 ms of emission asked for: an absolute time, not a duration.
    EXPECT_EQ(ender->endTime, 1100u);

    const video::SMaterial& material = ps->getMaterial(0);
    EXPECT_FALSE(material.Lighting);
    EXPECT_EQ(material.MaterialType, video::EMT_TRANSPARENT_ALPHA_CHANNEL);
    EXPECT_EQ(material.getTexture(0), texture);
    EXPECT_TRUE(pieces().empty()); // no debris asked for
}

TEST_F(EffectsTest, ParticleSprayThrowsItsDebrisFirstWithOneRandomVelocity) {
    scene::IAnimatedMesh* meshes[2] = {mesh, mesh};
    srand(123);
    // Two draws for the shared velocity, then eight for each of two pieces, make 18. The velocity
    // is drawn before any piece, z ahead of x.
    effects->particleSpray(texture, meshes, 2, {0, 0, 0}, {0, 0.005f, 0}, 100, 100, 500, 0.2f);
    // srand(123): vz = 93, vx = -87, then the pieces' eight draws each.
    EXPECT_EQ(rand(), 1532780646); // the 19th draw: nothing else was drawn

    const std::vector<scene::ISceneNode*> thrown = pieces();
    ASSERT_EQ(thrown.size(), 2u);
    // Each draw is divided by 50: -87 becomes -1.74 along x and 93 becomes 1.86 along z, with a
    // fixed 2 upwards.
    const core::vector3df velocity(-87 / 50.0f, 2, 93 / 50.0f);
    EXPECT_EQ(flightOf(thrown[0])->velocity, velocity);
    EXPECT_EQ(flightOf(thrown[1])->velocity, velocity);
    EXPECT_EQ(flightOf(thrown[0])->acceleration, core::vector3df(0, -5, 0));
    EXPECT_EQ(flightOf(thrown[0])->angularVelocity, core::vector3df(73, -79, 95));
    EXPECT_EQ(flightOf(thrown[1])->angularVelocity, core::vector3df(24, -21, -16));
    EXPECT_EQ(flightOf(thrown[1])->position, core::vector3df(1 - 93 / 200.0f, 2, 3 + 9 / 200.0f));
}

// Emits for 100 ms from 1000 ms on; particles live 300 ms.
TEST_F(EffectsTest, BurstStopsEmittingAtItsEndTimeAndGoesWhenItsLastParticleHasExpired) {
    scene::IParticleSystemSceneNode* ps =
        effects->particleSpray(texture, nullptr, 0, {0, 0, 0}, {0, 0.001f, 0}, 1000, 100, 300, 0.4f);
    // The burst takes itself out of the scene during the loop; this reference keeps it alive so
    // that its parent can still be read afterwards.
    ps->grab();
    bool emitterSeenAfterEnd = false;
    // Zero stands for not yet deleted, which works because the loop starts at 1000.
    u32 deletedAt = 0;
    for (u32 t = 1000; t <= 2000 && deletedAt == 0; t += 50) {
        setTime(t);
        smgr->drawAll();
        if (ps->getParent() == nullptr) {
            deletedAt = t;
        } else if (t < 1100) {
            EXPECT_NE(ps->getEmitter(), nullptr) << "at " << t;
        } else {
            // Latches, so one sighting of the emitter at any step from 1100 on is enough to fail
            // the check after the loop.
            emitterSeenAfterEnd = emitterSeenAfterEnd || ps->getEmitter() != nullptr;
            EXPECT_EQ(ps->getBoundingBox().isEmpty(), false) << "particles should be left at " << t;
        }
    }
    EXPECT_FALSE(emitterSeenAfterEnd);
    // The last particles appear at 1100 and live until 1400. The step at 1450 drops them
    // after the affectors have run, so the step at 1500 is the first to find none left.
    EXPECT_EQ(deletedAt, 1500u);
    ps->drop();
}

TEST_F(EffectsTest, AffectorLeavesTheSystemAloneBeforeItsEndTime) {
    scene::IParticleSystemSceneNode* ps =
        effects->particleSpray(texture, nullptr, 0, {0, 0, 0}, {0, 0.001f, 0}, 1000, 100, 300, 0.4f);
    ps->grab();
    SprayAffector ender(ps, smgr, 1100);
    // The clock stays at 1000, so the burst's own affector, due at 1100, does nothing; what
    // changes comes from this one, called by hand with times of its own.
    ender.affect(1099, nullptr, 0);
    smgr->drawAll();
    EXPECT_NE(ps->getEmitter(), nullptr);
    EXPECT_EQ(ps->getParent(), effects->sn);

    // Exactly the end time already counts as ended. With no particles passed in, the system is
    // also due to go, but its parent is checked only after drawAll, when the scene manager carries
    // out queued deletions.
    ender.affect(1100, nullptr, 0);
    EXPECT_EQ(ps->getEmitter(), nullptr);
    smgr->drawAll();
    EXPECT_EQ(ps->getParent(), nullptr);
    ps->drop();
}

// One particle 0.4 across, ending at 2000 ms, looked at by a burst's affector at 1500 ms.
// Velocities are in units/ms; the floor is y = 0 over x -11..11, z -4..18.
TEST_F(EffectsTest, AffectorShrinksParticlesTheFloorHidesForGoodAndLetsThemLiveOut) {
    struct Case {
        const char* what;
        core::vector3df pos, vector;
        bool hidden;
    };
    // Each particle has 2000 - 1500 = 500 ms left. Drifting at -0.002 from x = -10 takes it to
    // -11, the floor's edge, so it may come into view and is kept; at 0.001 it moves only 0.5 and
    // stays covered. The rising one would get just from -1 to -0.5, yet moving upwards is enough
    // to spare it.
    const Case cases[] = {
        {"in the air", {0, 1, 5}, {0, -0.01f, 0}, false},
        {"just under the floor, a corner still above it", {0, -0.3f, 5}, {0, -0.01f, 0}, false},
        {"under the floor, falling", {0, -1, 5}, {0, -0.01f, 0}, true},
        {"under the floor, still rising", {0, -1, 5}, {0, 0.001f, 0}, false},
        {"under the floor, drifting out past its left edge in time", {-10, -1, 5}, {-0.002f, -0.01f, 0}, false},
        {"under the floor, drifting slowly far from any edge", {0, -1, 5}, {0.001f, -0.01f, 0.001f}, true},
        {"under the floor, beyond its near edge", {0, -1, 19}, {0, -0.01f, 0}, false},
    };
    scene::IParticleSystemSceneNode* ps =
        effects->particleSpray(texture, nullptr, 0, {0, 0, 0}, {0, 0.001f, 0}, 1000, 100, 300, 0.4f);
    for (const Case& c : cases) {
        // Hiding must not depend on whether the burst still emits. An end time of 1000 has passed
        // at 1500, one of 1600 has not.
        for (u32 endTime : {1000u, 1600u}) { // the burst has stopped emitting, or not yet
            SprayAffector ender(ps, smgr, endTime);
            scene::SParticle particle = {};
            particle.size = particle.startSize = core::dimension2df(0.4f, 0.4f);
            particle.endTime = 2000;
            particle.pos = c.pos;
            particle.vector = c.vector;

            ender.affect(1500, &particle, 1);
            const core::dimension2df expectedSize = c.hidden ? core::dimension2df(0, 0) : core::dimension2df(0.4f, 0.4f);
            // Only the size changes. The particle keeps its end time and position, so hiding it
            // does not shorten the burst.
            EXPECT_EQ(particle.size, expectedSize) << c.what << ", end time " << endTime;
            EXPECT_EQ(particle.endTime, 2000u) << c.what << ", end time " << endTime;
            EXPECT_EQ(particle.pos, c.pos) << c.what << ", end time " << endTime;
        }
    }
}

TEST_F(EffectsTest, RemovingTheTargetsNodeTakesTheBurstButNotTheDebris) {
    scene::IAnimatedMesh* meshes[2] = {mesh, mesh};
    scene::IParticleSystemSceneNode* ps =
        effects->particleSpray(texture, meshes, 2, {0, 0, 0}, {0, 0.001f, 0}, 1000, 100, 300, 0.4f);
    ps->grab();
    setTime(1050);
    smgr->drawAll();
    // Removing the node releases its children too, so the burst loses its parent and the scene's
    // reference; the debris hangs under the root and is untouched.
    effects->sn->remove();
    effects->sn = nullptr;
    EXPECT_EQ(ps->getParent(), nullptr);
    EXPECT_EQ(ps->getReferenceCount(), 1); // only this test holds it now
    ps->drop();

    // Taken after the step at 1050, so a difference at 1100 shows that the piece goes on flying
    // without its target.
    const core::vector3df before = pieces()[0]->getPosition();
    setTime(1100);
    smgr->drawAll();
    ASSERT_EQ(pieces().size(), 2u);
    EXPECT_NE(pieces()[0]->getPosition(), before);
}

class FlyTextTest : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        font = new RecordingFont;
        // Registered under the name flyText asks for, so this has to come before the first text.
        // The environment takes its own reference, and after the drop below, font is only a
        // borrowed pointer.
        guienv->addFont("font1.bmp", font);
        font->drop();
    }
    std::vector<scene::ISceneNode*> texts() {
        std::vector<scene::ISceneNode*> result;
        for (scene::ISceneNode* child : smgr->getRootSceneNode()->getChildren())
            if (child->getType() == scene::ESNT_TEXT)
                result.push_back(child);
        return result;
    }
    RecordingFont* font = nullptr;
};

TEST_F(FlyTextTest, MakesOnePinkTextAtTheNodeWithALifetimeAndADrift) {
    effects->flyText(L"200");
    const std::vector<scene::ISceneNode*> made = texts();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->getPosition(), core::vector3df(1, 2, 3));
    std::vector<scene::ESCENE_NODE_ANIMATOR_TYPE> kinds;
    for (scene::ISceneNodeAnimator* animator : made[0]->getAnimators())
        kinds.push_back(animator->getType());
    // The list compares order as well as kind: the deletion animator is attached before the one
    // that moves the text.
    EXPECT_EQ(kinds, (std::vector<scene::ESCENE_NODE_ANIMATOR_TYPE>{scene::ESNAT_DELETION,
                                                                   scene::ESNAT_FLY_STRAIGHT}));
    // The font records nothing until the text node is rendered.
    smgr->drawAll();
    EXPECT_GE(font->draws, 1);
    EXPECT_EQ(font->drawnText, core::stringw(L"200"));
    EXPECT_EQ(font->drawnColour, video::SColor(255, 255, 166, 222));
}

TEST_F(FlyTextTest, AfterAQuarterSecondTheTextHasCoveredASixteenthOfItsWay) {
    srand(99);
    effects->flyText(L"50");
    // Seeding again replays the two draws flyText made, z before x. Each gives a full way between
    // -10 and just under 10.
    srand(99);
    const f32 dz = (rand() % 20000 - 10000) / 10000.0f * 10;
    const f32 dx = (rand() % 20000 - 10000) / 10000.0f * 10;
    setTime(1250);
    smgr->drawAll();
    const core::vector3df moved = texts().at(0)->getPosition() - core::vector3df(1, 2, 3);
    EXPECT_NEAR(moved.X, dx / 16, 1e-4f);
    // The climb is not random: 0.625 * 16 = 10 units for the full way.
    EXPECT_NEAR(moved.Y, 0.625f, 1e-4f);
    EXPECT_NEAR(moved.Z, dz / 16, 1e-4f);
}

TEST_F(FlyTextTest, TextIsGoneAfterHalfASecondEvenWhenEmpty) {
    effects->flyText(L"");
    setTime(1400);
    smgr->drawAll();
    EXPECT_EQ(texts().size(), 1u);
    // Made at 1000 with half a second to live, the text is checked 1 ms past 1500; the boundary
    // itself is left open. The same drawAll both notices the expiry and removes the node.
    setTime(1501);
    smgr->drawAll();
    EXPECT_TRUE(texts().empty());
}

TEST_F(FlyTextTest, TwoTargetsScoringInOneFrameGiveTwoTextsEachAtItsOwnTarget) {
    Effects other(device);
    other.sn = smgr->addEmptySceneNode();
    other.sn->setPosition({-4, 1, 0});
    effects->flyText(L"200");
    other.flyText(L"100");
    const std::vector<scene::ISceneNode*> made = texts();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->getPosition(), core::vector3df(1, 2, 3));
    EXPECT_EQ(made[1]->getPosition(), core::vector3df(-4, 1, 0));
}

TEST_F(FlyTextTest, TextDoesNotFollowItsTarget) {
    effects->flyText(L"200");
    // Were the text a child of the target's node, it would vanish here. The clock then stops at
    // 1100, well within its lifetime, so expiry cannot confuse the result.
    effects->sn->remove();
    effects->sn = nullptr;
    setTime(1100);
    smgr->drawAll();
    EXPECT_EQ(texts().size(), 1u);
}

// Without media the font cannot load: no text, and the random sequence moves on as usual.
TEST(FlyTextWithoutFont, MakesNoNodeButDrawsItsDrift) {
    IrrlichtDevice* device = testsupport::createTestDevice(video::EDT_NULL, false);
    ASSERT_NE(device, nullptr);
    Effects effects(device);
    effects.sn = device->getSceneManager()->addEmptySceneNode();
    srand(4);
    effects.flyText(L"200");
    // Must equal the third value after the same seed, which shows that flyText made exactly two
    // draws although it had no font.
    const int nextDraw = rand();
    srand(4);
    rand();
    rand();
    EXPECT_EQ(rand(), nextDraw);
    // The one child is the target's node added above, so no text node was made.
    EXPECT_EQ(device->getSceneManager()->getRootSceneNode()->getChildren().size(), 1u);
    device->drop();
}

} // namespace
