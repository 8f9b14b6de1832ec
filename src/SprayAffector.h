#pragma once
#include <irrlicht.h>

// Ends a particle burst: from endTime on it takes the emitter away, and once the last
// particle has expired it queues the particle system for deletion.
class SprayAffector : public irr::scene::IParticleAffector {
public:
    // node: the system it governs, not grabbed (the node owns the affector);
    // endTime: timer value (ms) at which emission stops.
    SprayAffector(irr::scene::IParticleSystemSceneNode* node, irr::scene::ISceneManager* smgr,
                  irr::u32 endTime)
        : node(node), smgr(smgr), endTime(endTime) {}

    void affect(irr::u32 now, irr::scene::SParticle*, irr::u32 count) override {
        if (now < endTime)
            return;
        node->setEmitter(nullptr);
        if (count == 0)
            smgr->addToDeletionQueue(node);
    }

    irr::scene::E_PARTICLE_AFFECTOR_TYPE getType() const override { return irr::scene::EPAT_NONE; }

    irr::scene::IParticleSystemSceneNode* node;
    irr::scene::ISceneManager* smgr;
    irr::u32 endTime; // ms
};
