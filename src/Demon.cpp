/*
 * Sets up a flying target that enters from a random side, bobs between changing vertical speed
 * limits and is marked finished beyond either side exit. The constructor draws position, speed and
 * vertical acceleration; secondUpdate reverses that acceleration but never moves the node itself.
 * The reward is added in hitScore, the death in hitEffects.
 */
#include "Demon.h"

#include "RoomGeometry.h"

#include <cmath>
#include <cstdlib>

using namespace irr;

namespace {
constexpr f32 kAnimationSpeed = 6000.0f;
constexpr int kPoints = 100;
constexpr int kFullnessRelief = 50;
constexpr int kMaxShells = 4;
} // namespace

Demon::Demon(IrrlichtDevice* device, sound::ISoundEngine* soundEngine) : Target(device, soundEngine) {
    static const char* const sfx[] = {"sfx/demon0.wav", "sfx/demon1.wav"};
    scene::IAnimatedMeshSceneNode* body = createBody("demon.b3d");
    if (body)
        body->setAnimationSpeed(kAnimationSpeed);
    size = sn->getBoundingBox().getExtent();

    const int side = rand() % 2;
    const f32 y = static_cast<f32>(2 + rand() % 2);
    const f32 z = 2.0f + (rand() % 200) / 100.0f;
    sn->setPosition(core::vector3df(side == 0 ? -room::kEntrySideX : room::kEntrySideX, y, z));
    // Side 0 starts at negative X with d = 1 and side 1 mirrors it, so the demon heads inwards at
    // 1.00 to 4.99.
    const f32 d = side == 1 ? -1.0f : 1.0f;
    sn->setRotation(core::vector3df(0.0f, d * -90.0f, 0.0f));
    velocity.X = d * (rand() % 400 + 100) / 100.0f;
    acceleration.Y = (rand() % 300 + 200) / 100.0f;
    sound::playOnce(soundEngine, sfx[rand() % 2]);
}

void Demon::secondUpdate(double) {
    const core::vector3df p = sn->getPosition();
    // A fresh limit every frame makes the bobbing irregular.
    const f32 limit = (rand() % 500 + 100) / 100.0f;
    // With velocity.Y at 3.2 and a limit of 2.5, an acceleration of 4 becomes -4 and the speed is
    // cut to 2.5.
    if (velocity.Y > limit) {
        acceleration.Y = -acceleration.Y;
        velocity.Y = limit;
    }
    if (velocity.Y < -limit) {
        acceleration.Y = -acceleration.Y;
        velocity.Y = -limit;
    }
    if (std::fabs(p.X) > room::kSideExitX)
        finished = true;
}

void Demon::hitScore() {
    score += kPoints;
    fullnessIncrease -= kFullnessRelief;
    // The + 1 makes the draw 0 to 4, so kMaxShells itself can come up.
    shellsGiven += rand() % (kMaxShells + 1);
}

void Demon::hitEffects(core::line3df) {
    dead = true;
    sound::playOnce(soundEngine, "sfx/demondie.wav");
    emptySceneNode();
    const core::vector3df atNode(0, 0, 0);
    // Must follow emptySceneNode, since particleSpray attaches to the current sn.
    particleSpray(driver->getTexture("blood.tga"), nullptr, 0, atNode, core::vector3df(0, 0.0025f, 0.005f), 4000,
                  100, 2000, 0.4f);
    particleSpray(driver->getTexture("spider.tga"), nullptr, 0, atNode, core::vector3df(0, 0.007f, 0), 1000, 50,
                  1000, 0.5f);
    velocity = core::vector3df(0, 0, 0); // keeps bobbing in place until removed
    removeSoon();
}
