#pragma once
#include <irrlicht.h>

// The effects a target shows with: thrown debris, particle bursts and floating text.
// Everything created here belongs to the scene graph and removes itself.
class Effects {
public:
    explicit Effects(irr::IrrlichtDevice* device);

    // Throws one piece per mesh from the node's position plus offset, all with the same
    // start velocity (units/s) and constant acceleration (units/s^2). The array stays the
    // caller's; a null entry is skipped.
    void meshSpray(irr::scene::IAnimatedMesh** meshes, irr::u16 meshCount,
                   irr::core::vector3df offset, irr::core::vector3df velocity,
                   irr::core::vector3df acceleration);

    // A short particle burst at position (relative to sn), as a child of sn, plus thrown
    // debris. Emits for emitTime ms; particles live particleLifeTime ms and are particleSize
    // units wide and high. The node is borrowed: move it, never drop it.
    irr::scene::IParticleSystemSceneNode* particleSpray(
        irr::video::ITexture* texture, irr::scene::IAnimatedMesh** meshes, irr::u16 meshCount,
        irr::core::vector3df position, irr::core::vector3df direction,
        irr::u16 particlesPerSecond, irr::u32 emitTime, irr::u32 particleLifeTime,
        irr::f32 particleSize);

    // Floating pink text at the node's position, gone after 500 ms.
    void flyText(irr::core::stringw text);

    irr::scene::ISceneManager* smgr;
    irr::video::IVideoDriver* driver;
    irr::scene::ISceneNode* sn; // set by the target that owns it
    irr::IrrlichtDevice* device;
};
