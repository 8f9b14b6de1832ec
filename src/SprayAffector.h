#pragma once
#include <irrlicht.h>

#include "RoomGeometry.h"

#include <cmath>

// Ends a particle burst: from endTime on it takes the emitter away, and once the last
// particle has expired it queues the particle system for deletion. Most of a burst's life is
// spent falling under the floor, where its particles draw no pixel yet cost as much to
// rasterise as any other: a particle the floor hides for good is shrunk to nothing.
class SprayAffector : public irr::scene::IParticleAffector {
public:
    // node: the system it governs, not grabbed (the node owns the affector);
    // endTime: timer value (ms) at which emission stops.
    SprayAffector(irr::scene::IParticleSystemSceneNode* node, irr::scene::ISceneManager* smgr,
                  irr::u32 endTime)
        : node(node), smgr(smgr), endTime(endTime) {}

    void affect(irr::u32 now, irr::scene::SParticle* particles, irr::u32 count) override {
        // Shrunk, not removed: the system fills the gap a removed particle leaves with its
        // last one, and a new drawing order of particles still in sight would change the
        // picture. Nor is a burst of hidden particles ended early: the scene manager's sort
        // of transparent nodes is not stable, so one node fewer can swap the drawing order of
        // two bursts at the same place.
        // A particle shrunk once stays hidden: it is not looked at again.
        for (irr::u32 i = 0; i < count; ++i)
            if (particles[i].size.Width > 0.0f && hiddenForGood(particles[i], now))
                particles[i].size = irr::core::dimension2df(0.0f, 0.0f);
        if (now < endTime)
            return;
        node->setEmitter(nullptr);
        if (count == 0)
            smgr->addToDeletionQueue(node);
    }

    irr::scene::E_PARTICLE_AFFECTOR_TYPE getType() const override { return irr::scene::EPAT_NONE; }

    // True when the particle can never be seen again from the game's camera, which stands
    // above the floor inside its rectangle: its whole billboard is below the floor plane
    // over the rectangle, it is not rising, and what sideways speed it has left cannot carry
    // it to the rectangle's edge before it expires. Under the bursts' gravity (straight down,
    // taking over from the start velocity) a particle's vertical speed only turns further
    // down and its sideways speed only shrinks.
    static bool hiddenForGood(const irr::scene::SParticle& p, irr::u32 now) {
        const irr::f32 reach = (p.size.Width + p.size.Height) / 2; // a billboard corner, any orientation
        if (p.pos.Y + reach > room::kFloorY - kFloorDepthMargin || p.vector.Y > 0.0f)
            return false;
        const irr::f32 sideways = std::sqrt(p.vector.X * p.vector.X + p.vector.Z * p.vector.Z); // units/ms
        const irr::f32 reachLater = reach + sideways * static_cast<irr::f32>(p.endTime - now);
        return p.pos.X - reachLater > room::kFloorLeft && p.pos.X + reachLater < room::kFloorRight &&
               p.pos.Z - reachLater > room::kFloorFar && p.pos.Z + reachLater < room::kFloorNear;
    }

    irr::scene::IParticleSystemSceneNode* node;
    irr::scene::ISceneManager* smgr;
    irr::u32 endTime; // ms

private:
    // How far under the floor a billboard must lie to count as hidden: the floor is opaque over
    // its rectangle, and this is well past the depth buffer's precision there.
    static constexpr irr::f32 kFloorDepthMargin = 0.05f;
};
