#pragma once
#include <irrlicht.h>

// Flies a node along a ballistic path, spinning it, and queues it for deletion once it
// has passed through the floor plane. The node must hang directly under the scene root:
// the animator keeps its own absolute position and overwrites whatever else moved the node.
class ParabolaAnimator : public irr::scene::ISceneNodeAnimator {
public:
    // startTime: timer value (ms) at creation; position: absolute start point (units);
    // velocity in units/s; acceleration in units/s^2; angularVelocity in degrees/s added to
    // the node's rotation; floorPlane: the node is deleted once it is below it (on the side
    // its normal points away from).
    ParabolaAnimator(irr::scene::ISceneManager* smgr, irr::u32 startTime,
                     const irr::core::vector3df& position, const irr::core::vector3df& velocity,
                     const irr::core::vector3df& acceleration,
                     const irr::core::vector3df& angularVelocity,
                     const irr::core::plane3df& floorPlane);

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
                                                irr::scene::ISceneManager* newManager = nullptr) override;

    irr::scene::ISceneManager* smgr;        // deletes the node; not grabbed
    irr::u32 lastTime;                      // timer value (ms) integrated up to
    irr::core::vector3df position;          // absolute, units
    irr::core::vector3df velocity;          // units/s
    irr::core::vector3df acceleration;      // units/s^2
    irr::core::vector3df angularVelocity;   // degrees/s
    irr::core::plane3df floorPlane;
};
