/*
 * Sets up a walking target that takes two hits, with the wounded flag carrying the state between
 * them. The constructor picks a side, a depth and a heading, and secondUpdate marks the duck
 * finished beyond either side exit. Each call of hitEffects leaves a floor splat; the first then
 * speeds the duck up and starts the bleeding, the next adds the kill bonus and replaces the body
 * with sprays.
 */
#include "Duck.h"

#include "RoomGeometry.h"

#include <cmath>
#include <cstdlib>

using namespace irr;

namespace {
constexpr f32 kWalkAnimationSpeed = 100.0f;
constexpr f32 kWoundedAnimationSpeed = 200.0f;
constexpr f32 kWoundedSpeedFactor = 5.0f;
constexpr f32 kFloorY = 0.08f;
constexpr f32 kFloorSplatY = -1.0f; // below 0: goes to the floor canvas
constexpr int kPointsPerHit = 50;
constexpr int kShellsPerHit = 2;
constexpr int kKillPoints = 50;
constexpr int kKillShells = 3;

// The type is checked first because the cast is only valid for an animated mesh node.
void setAnimationSpeed(scene::ISceneNode* node, f32 framesPerSecond) {
    if (node->getType() == scene::ESNT_ANIMATED_MESH)
        static_cast<scene::IAnimatedMeshSceneNode*>(node)->setAnimationSpeed(framesPerSecond);
}
} // namespace

Duck::Duck(IrrlichtDevice* device, sound::ISoundEngine* soundEngine)
    : Target(device, soundEngine), heading(1.0f), wounded(false) {
    if (scene::IAnimatedMeshSceneNode* body = createBody("duck.x"))
        body->setAnimationSpeed(kWalkAnimationSpeed);
    size = sn->getBoundingBox().getExtent();

    const int side = rand() % 2;
    const f32 z = static_cast<f32>(1 + rand() % 5);
    sn->setPosition(core::vector3df(side == 0 ? -room::kEntrySideX : room::kEntrySideX, kFloorY, z));
    // Kept apart from velocity.X, which gets a random extra below and is later scaled or zeroed,
    // so heading stays exactly 1 or -1.
    heading = side == 1 ? -1.0f : 1.0f;
    velocity.X = heading;
    sn->setRotation(core::vector3df(90.0f, heading * -90.0f, 0.0f));
    // The same small extra on both sides: slightly faster one way, slower the other.
    velocity.X = velocity.X + (rand() % 1000) / 10000.0f;
}

void Duck::secondUpdate(double) {
    if (std::fabs(sn->getPosition().X) > room::kSideExitX)
        finished = true;
}

void Duck::hitScore() {
    score += kPointsPerHit;
    shellsGiven += kShellsPerHit;
}

void Duck::hitEffects(core::line3df) {
    const core::vector3df p = sn->getPosition();
    Splatter floorSplat;
    floorSplat.position = core::vector3df(p.X, kFloorSplatY, p.Z);
    floorSplat.texture = driver->getTexture("blood_dark.tga");
    splatters.push_back(floorSplat);

    const core::vector3df atNode(0, 0, 0);
    if (!wounded) {
        wounded = true;
        // Scaling keeps the sign, so the direction holds: -0.95 becomes -4.75.
        velocity.X *= kWoundedSpeedFactor;
        setAnimationSpeed(sn, kWoundedAnimationSpeed);
        sound::playOnce(soundEngine, "sfx/squawk.wav");
        // Attached to the body, so it follows the duck, emitting for 10 seconds unless the body
        // goes first.
        scene::IParticleSystemSceneNode* bleeding =
            particleSpray(driver->getTexture("blood.tga"), nullptr, 0, atNode, core::vector3df(0, 0, -0.003f), 100,
                          10000, 1000, 0.4f);
        if (bleeding) // under the body, on the side it walks towards
            bleeding->setPosition(heading > 0 ? core::vector3df(0.1f, -0.15f, -0.4f)
                                              : core::vector3df(-0.1f, -0.1f, -0.4f));
        return;
    }

    // Comes on top of hitScore: with one hitScore call per hit, two hits make 150 points and 7
    // shells.
    score += kKillPoints;
    shellsGiven += kKillShells;
    dead = true;
    sound::playOnce(soundEngine, "sfx/squelch0.wav");
    emptySceneNode(); // the bleeding spray goes with the old node
    // Sprayed only now, since a spray attached before emptySceneNode would go with the old body.
    particleSpray(driver->getTexture("blood.tga"), nullptr, 0, atNode, core::vector3df(0, 0.0025f, 0.005f), 4000,
                  100, 2000, 0.4f);
    particleSpray(driver->getTexture("feather.tga"), nullptr, 0, atNode, core::vector3df(0, 0.007f, 0), 1000, 50,
                  1000, 0.4f);
    velocity = core::vector3df(0, 0, 0);
    removeSoon();
}
