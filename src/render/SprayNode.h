#pragma once
#include "SpriteOutlines.h"

#include <irrlicht.h>

#include <array>
#include <vector>

// A particle system that runs its emitter and affectors as the engine's own does (same
// particles, same order, same material) but draws each particle only over its sprite's
// outline instead of the whole square: most of a sprite's square is transparent, and the
// software rasteriser pays for every texel it looks at. Emitters and affectors come from an
// engine particle system kept out of the scene, so they are the engine's own. White sprites
// of the engine's alpha-channel material draw through SpriteShader, the same picture for less,
// and a particle that the back wall or the floor hides from the camera is not drawn at all.
class SprayNode : public irr::scene::IParticleSystemSceneNode {
public:
    // outline: the part of the texture's square to draw, in texels of a square `size` a side.
    SprayNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* smgr, irr::ITimer* timer,
              const sprite::Outline& outline, const irr::core::vector3df& position);
    ~SprayNode() override;

    void OnRegisterSceneNode() override;
    void render() override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return box; }
    irr::video::SMaterial& getMaterial(irr::u32) override { return material; }
    irr::u32 getMaterialCount() const override { return 1; }
    irr::scene::ESCENE_NODE_TYPE getType() const override { return irr::scene::ESNT_PARTICLE_SYSTEM; }

    void doParticleSystem(irr::u32 time) override;
    void setParticleSize(const irr::core::dimension2d<irr::f32>& size) override;
    void setParticlesAreGlobal(bool global) override { particlesAreGlobal = global; }
    void clearParticles() override { particles.set_used(0); }
    irr::scene::IParticleEmitter* getEmitter() override { return emitter; }
    void setEmitter(irr::scene::IParticleEmitter* emitter) override;
    void addAffector(irr::scene::IParticleAffector* affector) override;
    const irr::core::list<irr::scene::IParticleAffector*>& getAffectors() const override { return affectors; }
    void removeAllAffectors() override;

    irr::scene::IParticleAnimatedMeshSceneNodeEmitter* createAnimatedMeshSceneNodeEmitter(
        irr::scene::IAnimatedMeshSceneNode* node, bool useNormalDirection, const irr::core::vector3df& direction,
        irr::f32 normalDirectionModifier, irr::s32 mbNumber, bool everyMeshVertex, irr::u32 minParticlesPerSecond,
        irr::u32 maxParticlesPerSecond, const irr::video::SColor& minStartColor,
        const irr::video::SColor& maxStartColor, irr::u32 lifeTimeMin, irr::u32 lifeTimeMax,
        irr::s32 maxAngleDegrees, const irr::core::dimension2df& minStartSize,
        const irr::core::dimension2df& maxStartSize) override;
    irr::scene::IParticleBoxEmitter* createBoxEmitter(
        const irr::core::aabbox3df& box, const irr::core::vector3df& direction, irr::u32 minParticlesPerSecond,
        irr::u32 maxParticlesPerSecond, const irr::video::SColor& minStartColor,
        const irr::video::SColor& maxStartColor, irr::u32 lifeTimeMin, irr::u32 lifeTimeMax,
        irr::s32 maxAngleDegrees, const irr::core::dimension2df& minStartSize,
        const irr::core::dimension2df& maxStartSize) override;
    irr::scene::IParticleCylinderEmitter* createCylinderEmitter(
        const irr::core::vector3df& center, irr::f32 radius, const irr::core::vector3df& normal, irr::f32 length,
        bool outlineOnly, const irr::core::vector3df& direction, irr::u32 minParticlesPerSecond,
        irr::u32 maxParticlesPerSecond, const irr::video::SColor& minStartColor,
        const irr::video::SColor& maxStartColor, irr::u32 lifeTimeMin, irr::u32 lifeTimeMax,
        irr::s32 maxAngleDegrees, const irr::core::dimension2df& minStartSize,
        const irr::core::dimension2df& maxStartSize) override;
    irr::scene::IParticleMeshEmitter* createMeshEmitter(
        irr::scene::IMesh* mesh, bool useNormalDirection, const irr::core::vector3df& direction,
        irr::f32 normalDirectionModifier, irr::s32 mbNumber, bool everyMeshVertex, irr::u32 minParticlesPerSecond,
        irr::u32 maxParticlesPerSecond, const irr::video::SColor& minStartColor,
        const irr::video::SColor& maxStartColor, irr::u32 lifeTimeMin, irr::u32 lifeTimeMax,
        irr::s32 maxAngleDegrees, const irr::core::dimension2df& minStartSize,
        const irr::core::dimension2df& maxStartSize) override;
    irr::scene::IParticlePointEmitter* createPointEmitter(
        const irr::core::vector3df& direction, irr::u32 minParticlesPerSecond, irr::u32 maxParticlesPerSecond,
        const irr::video::SColor& minStartColor, const irr::video::SColor& maxStartColor, irr::u32 lifeTimeMin,
        irr::u32 lifeTimeMax, irr::s32 maxAngleDegrees, const irr::core::dimension2df& minStartSize,
        const irr::core::dimension2df& maxStartSize) override;
    irr::scene::IParticleRingEmitter* createRingEmitter(
        const irr::core::vector3df& center, irr::f32 radius, irr::f32 ringThickness,
        const irr::core::vector3df& direction, irr::u32 minParticlesPerSecond, irr::u32 maxParticlesPerSecond,
        const irr::video::SColor& minStartColor, const irr::video::SColor& maxStartColor, irr::u32 lifeTimeMin,
        irr::u32 lifeTimeMax, irr::s32 maxAngleDegrees, const irr::core::dimension2df& minStartSize,
        const irr::core::dimension2df& maxStartSize) override;
    irr::scene::IParticleSphereEmitter* createSphereEmitter(
        const irr::core::vector3df& center, irr::f32 radius, const irr::core::vector3df& direction,
        irr::u32 minParticlesPerSecond, irr::u32 maxParticlesPerSecond, const irr::video::SColor& minStartColor,
        const irr::video::SColor& maxStartColor, irr::u32 lifeTimeMin, irr::u32 lifeTimeMax,
        irr::s32 maxAngleDegrees, const irr::core::dimension2df& minStartSize,
        const irr::core::dimension2df& maxStartSize) override;
    irr::scene::IParticleAttractionAffector* createAttractionAffector(const irr::core::vector3df& point,
                                                                      irr::f32 speed, bool attract, bool affectX,
                                                                      bool affectY, bool affectZ) override;
    irr::scene::IParticleAffector* createScaleParticleAffector(const irr::core::dimension2df& scaleTo) override;
    irr::scene::IParticleFadeOutAffector* createFadeOutParticleAffector(const irr::video::SColor& targetColor,
                                                                        irr::u32 timeNeededToFadeOut) override;
    irr::scene::IParticleGravityAffector* createGravityAffector(const irr::core::vector3df& gravity,
                                                                irr::u32 timeForceLost) override;
    irr::scene::IParticleRotationAffector* createRotationAffector(const irr::core::vector3df& speed,
                                                                  const irr::core::vector3df& pivotPoint) override;

    // Particles the wall or the floor hides are skipped; tests turn this off to draw every one.
    bool skipHidden = true;
    // How many the last drawing skipped.
    irr::u32 skippedLastDrawn() const { return skipped; }

private:
    irr::scene::IParticleSystemSceneNode* engine; // builds emitters and affectors; never in the scene
    irr::ITimer* timer;
    irr::scene::IParticleEmitter* emitter = nullptr;
    irr::core::list<irr::scene::IParticleAffector*> affectors;
    irr::core::array<irr::scene::SParticle> particles;
    irr::core::dimension2df particleSize{5.0f, 5.0f}; // the engine's default; widens the box as the engine's does
    irr::u32 lastEmitTime = 0;
    bool particlesAreGlobal = true;
    irr::core::aabbox3df box;
    irr::video::SMaterial material;
    irr::video::E_MATERIAL_TYPE spriteMaterial; // what white sprites draw with (SpriteShader)
    std::array<irr::core::vector2df, 4> corners; // the outline's, as texture coordinates, in drawing order
    std::vector<irr::video::S3DVertex> vertices; // of one batch drawn
    std::vector<irr::u16> indices;
    irr::u32 skipped = 0;
};
