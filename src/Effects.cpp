#include "Effects.h"

#include "ParabolaAnimator.h"
#include "RoomGeometry.h"
#include "SprayAffector.h"
#include "render/SprayNode.h"

#include <cstdlib>

using namespace irr;

namespace {

// Debris that spawns under the floor is lifted just above it.
constexpr f32 kLiftedStartY = 0.01f;
// Debris is deleted once it falls through this plane, one unit below the floor.
const core::vector3df kFloorPlanePoint(0.0f, room::kFloorY - 1.0f, 0.0f);
const core::vector3df kFloorPlaneNormal(0.0f, 1.0f, 0.0f);

// Particle bursts.
const core::aabbox3df kEmitterBox(-0.01f, -0.01f, -0.01f, 0.01f, 0.01f, 0.01f);
const video::SColor kParticleColour(0, 255, 255, 255);
constexpr s32 kEmitterMaxAngleDeg = 40;
const core::vector3df kParticleGravity(0.0f, -0.01f, 0.0f);
constexpr u32 kParticleGravityLostMs = 1000;

// Floating score text.
const char* const kTextFont = "font1.bmp";
const video::SColor kTextColour(255, 255, 166, 222);
constexpr u32 kTextLifeMs = 500;
constexpr u32 kTextFlightMs = 4000;
constexpr f32 kTextRise = 10.0f;  // units over the whole flight
constexpr f32 kTextDrift = 10.0f; // at most, units in X and in Z over the whole flight

// 0..99 degrees/s with a random sign (negative when the second draw is odd).
f32 randomSpin() {
    const f32 magnitude = static_cast<f32>(rand() % 100);
    return (rand() & 1) ? -magnitude : magnitude;
}

// -kTextDrift .. just under kTextDrift.
f32 randomDrift() { return (rand() % 20000 - 10000) / 10000.0f * kTextDrift; }

} // namespace

Effects::Effects(IrrlichtDevice* device)
    : smgr(device->getSceneManager()), driver(device->getVideoDriver()), sn(nullptr), device(device) {}

void Effects::meshSpray(scene::IAnimatedMesh** meshes, u16 meshCount, core::vector3df offset,
                        core::vector3df velocity, core::vector3df acceleration) {
    core::vector3df centre = offset;
    if (sn)
        centre += sn->getPosition();
    if (centre.Y < 0.0f)
        centre.Y = kLiftedStartY;

    const core::plane3df floorPlane(kFloorPlanePoint, kFloorPlaneNormal);
    for (u16 i = 0; meshes && i < meshCount; ++i) {
        // A mesh that failed to load gives no node. Its draws are made all the same, so
        // the random sequence does not depend on which meshes loaded.
        scene::IAnimatedMeshSceneNode* piece = meshes[i] ? smgr->addAnimatedMeshSceneNode(meshes[i]) : nullptr;

        const f32 spinX = randomSpin();
        const f32 spinY = randomSpin();
        const f32 spinZ = randomSpin();
        const core::vector3df spin(spinX, spinY, spinZ); // degrees/s
        const u32 now = device->getTimer()->getTime();
        const int dz = rand() % 200 - 100;
        const int dx = rand() % 200 - 100;
        const core::vector3df start = centre + core::vector3df(dx / 200.0f, 0.0f, dz / 200.0f);

        if (!piece)
            continue;
        scene::ISceneNodeAnimator* flight =
            new ParabolaAnimator(smgr, now, start, velocity, acceleration, spin, floorPlane);
        piece->addAnimator(flight);
        flight->drop();
    }
}

scene::IParticleSystemSceneNode* Effects::particleSpray(
    video::ITexture* texture, scene::IAnimatedMesh** meshes, u16 meshCount, core::vector3df position,
    core::vector3df direction, u16 particlesPerSecond, u32 emitTime, u32 particleLifeTime,
    f32 particleSize) {
    const int vz = rand() % 200 - 100;
    const int vx = rand() % 200 - 100;
    const core::vector3df debrisVelocity = core::vector3df(vx, 100, vz) / 50.0f;
    meshSpray(meshes, meshCount, core::vector3df(0, 0, 0), debrisVelocity, room::kGravity);

    // The engine's particle system but for drawing only the sprite's outline (a picture with
    // none is drawn whole).
    const sprite::Outline* outline = sprite::findOutline(texture ? texture->getName().getPath().c_str() : nullptr);
    scene::IParticleSystemSceneNode* ps = new SprayNode(sn ? sn : smgr->getRootSceneNode(), smgr, device->getTimer(),
                                                        outline ? *outline : sprite::kWholeSquare, position);
    ps->drop(); // its parent holds it

    // The size goes into the emitter itself: the system's own particle size only reaches an
    // emitter that is already attached, and the engine's default would be 5 by 5.
    const core::dimension2df size(particleSize, particleSize);
    scene::IParticleEmitter* emitter = ps->createBoxEmitter(
        kEmitterBox, direction, particlesPerSecond, particlesPerSecond, kParticleColour, kParticleColour,
        particleLifeTime, particleLifeTime, kEmitterMaxAngleDeg, size, size);
    ps->setEmitter(emitter);
    emitter->drop();

    scene::IParticleAffector* gravity = ps->createGravityAffector(kParticleGravity, kParticleGravityLostMs);
    ps->addAffector(gravity);
    gravity->drop();

    const u32 endTime = device->getTimer()->getTime() + emitTime;
    scene::IParticleAffector* ender = new SprayAffector(ps, smgr, endTime);
    ps->addAffector(ender);
    ender->drop();

    ps->setMaterialFlag(video::EMF_LIGHTING, false);
    ps->setMaterialTexture(0, texture);
    ps->setMaterialType(video::EMT_TRANSPARENT_ALPHA_CHANNEL);
    return ps;
}

void Effects::flyText(core::stringw text) {
    const core::vector3df start = sn ? sn->getPosition() : core::vector3df(0, 0, 0);
    // Drawn before anything can fail, so the random sequence does not depend on the font.
    const f32 dz = randomDrift();
    const f32 dx = randomDrift();
    const core::vector3df end = start + core::vector3df(dx, kTextRise, dz);

    // Without the font there is nothing to show and nothing to attach the animators to.
    gui::IGUIFont* font = device->getGUIEnvironment()->getFont(kTextFont);
    if (!font)
        return;
    scene::ITextSceneNode* node = smgr->addTextSceneNode(font, text.c_str(), kTextColour, nullptr, start, -1);
    if (!node)
        return;

    scene::ISceneNodeAnimator* lifetime = smgr->createDeleteAnimator(kTextLifeMs);
    node->addAnimator(lifetime);
    lifetime->drop();

    scene::ISceneNodeAnimator* drift = smgr->createFlyStraightAnimator(start, end, kTextFlightMs, false);
    node->addAnimator(drift);
    drift->drop();
}
