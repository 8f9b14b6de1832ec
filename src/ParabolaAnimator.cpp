#include "ParabolaAnimator.h"

using namespace irr;

ParabolaAnimator::ParabolaAnimator(scene::ISceneManager* smgr, u32 startTime,
                                   const core::vector3df& position, const core::vector3df& velocity,
                                   const core::vector3df& acceleration,
                                   const core::vector3df& angularVelocity,
                                   const core::plane3df& floorPlane)
    : smgr(smgr), lastTime(startTime), position(position), velocity(velocity),
      acceleration(acceleration), angularVelocity(angularVelocity), floorPlane(floorPlane) {}

void ParabolaAnimator::animateNode(scene::ISceneNode* node, u32 timeMs) {
    // Leave lastTime alone, so the next real step integrates the whole interval.
    if (!node)
        return;

    // Unsigned difference: a wrap of the 32-bit timer still gives the true short step.
    const u32 elapsedMs = timeMs - lastTime;
    const f32 dt = static_cast<f32>(elapsedMs) / 1000.0f;
    lastTime = timeMs;

    position += velocity * dt; // the velocity from before this step
    velocity += acceleration * dt;

    node->setPosition(position);
    node->setRotation(node->getRotation() + angularVelocity * dt);

    // Irrlicht 1.8 calls the side the normal points away from "back" (N.p + D < -0.000001):
    // that is below the floor plane. On the plane or within the tolerance the piece lives on.
    if (floorPlane.classifyPointRelation(position) == core::ISREL3D_BACK && smgr)
        smgr->addToDeletionQueue(node);
}

scene::ISceneNodeAnimator* ParabolaAnimator::createClone(scene::ISceneNode*,
                                                         scene::ISceneManager* newManager) {
    // Built field by field: a copy would also copy the reference count.
    ParabolaAnimator* clone = new ParabolaAnimator(newManager ? newManager : smgr, lastTime, position,
                                                   velocity, acceleration, angularVelocity, floorPlane);
    return clone;
}
