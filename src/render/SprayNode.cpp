/*
 * Steps a particle system's simulation once per scene registration and then draws the survivors as
 * camera-facing quads cut to a sprite's outline. Registration runs doParticleSystem, which emits,
 * affects, moves and expires particles and rebuilds the bounding box; render later turns the same
 * particle array into vertex batches for the driver. The emitter and affectors are reference
 * counted: setters grab, and removal or the destructor drops. The create methods only forward to a
 * private engine node, so what they return does nothing here until it is passed to setEmitter or
 * addAffector.
 */
#include "SprayNode.h"

#include "RoomCover.h"
#include "SpriteShader.h"

using namespace irr;

namespace {
// The engine's own cap on a system's particles.
constexpr u32 kMaxParticles = 16250;
// Vertices per batch drawn, within 16-bit indices.
constexpr u32 kMaxBatchVertices = 65535;
} // namespace

// Turns the outline's texel corners into texture coordinates once, since render needs them for
// each particle. For blood.tga (32 a side, left 5, top 1, right 27, bottom 30) the first corner
// becomes (0.15625, 0.03125) and the third (0.84375, 0.9375).
SprayNode::SprayNode(scene::ISceneNode* parent, scene::ISceneManager* smgr, ITimer* timer,
                     const sprite::Outline& outline, const core::vector3df& position)
    : IParticleSystemSceneNode(parent, smgr, -1, position), engine(smgr->addParticleSystemSceneNode(false)),
      timer(timer), spriteMaterial(SpriteShader::materialType(smgr)) {
    // Must come before remove(): detaching the node drops its parent's reference, and without ours
    // that would delete it.
    engine->grab();
    engine->remove();
    const f32 size = static_cast<f32>(outline.size);
    const auto texels = sprite::outlineCorners(outline);
    for (size_t i = 0; i < corners.size(); ++i)
        corners[i] = core::vector2df(texels[i].x / size, texels[i].y / size);
}

// Gives back the references taken by setEmitter, addAffector and the constructor; an emitter or
// affector that someone else still holds lives on.
SprayNode::~SprayNode() {
    if (emitter)
        emitter->drop();
    removeAllAffectors();
    engine->drop();
}

// The simulation steps even while the node is invisible, so particles keep ageing and do not
// freeze until it is shown again. With no particles left neither the node nor its children are
// registered for this frame.
void SprayNode::OnRegisterSceneNode() {
    doParticleSystem(timer->getTime());
    if (IsVisible && particles.size() != 0) {
        SceneManager->registerNodeForRendering(this);
        ISceneNode::OnRegisterSceneNode();
    }
}

// Step for step what the engine's particle system does, so that the particles are the same.
void SprayNode::doParticleSystem(u32 time) {
    // The first step only notes the clock; otherwise timeDiff would be the timer's whole running
    // time. A first call at 5000 emits nothing, and the next at 5016 works with 16 ms.
    if (lastEmitTime == 0) {
        lastEmitTime = time;
        return;
    }
    const u32 now = time;
    const u32 timeDiff = time - lastEmitTime;
    lastEmitTime = time;

    // A hidden node emits nothing. lastEmitTime has already moved on, so the hidden time is not
    // handed to the emitter in one lump later.
    if (emitter && IsVisible) {
        scene::SParticle* emitted = nullptr;
        s32 count = emitter->emitt(now, timeDiff, emitted);
        if (count && emitted) {
            const s32 first = static_cast<s32>(particles.size());
            // Keeps the array within kMaxParticles by discarding the surplus: with 16200 alive and
            // 100 emitted, count becomes 50, and at the cap it becomes 0.
            if (count > static_cast<s32>(kMaxParticles) - first)
                count = static_cast<s32>(kMaxParticles) - first;
            particles.set_used(first + count);
            for (s32 i = first; i < first + count; ++i) {
                particles[i] = emitted[i - first];
                AbsoluteTransformation.rotateVect(particles[i].startVector);
                // Global particles get their world position here, at birth, so moving the node
                // later leaves them where they are. Local ones stay relative to the node, and
                // render adds its translation.
                if (particlesAreGlobal)
                    AbsoluteTransformation.transformVect(particles[i].pos);
            }
        }
    }

    // Affectors run in the order they were added, on the new particles too, and before the move
    // below, so a changed vector already counts in this step.
    for (scene::IParticleAffector* affector : affectors)
        affector->affect(now, particles.pointer(), particles.size());

    // Starts from the node's own origin, so the box always contains that point, even with no
    // particles.
    box.reset(particlesAreGlobal ? AbsoluteTransformation.getTranslation() : core::vector3df(0, 0, 0));
    const f32 scale = static_cast<f32>(timeDiff);
    // The index advances only past a survivor, because the particle swapped into a freed slot
    // still has to be checked. With A, B, C and A expired, the array becomes C, B and slot 0 is
    // looked at again. Array order therefore changes as particles die.
    for (u32 i = 0; i < particles.size();) {
        if (now > particles[i].endTime) {
            // The last particle takes the place of an expired one, as in the engine.
            particles[i] = particles[particles.size() - 1];
            particles.erase(particles.size() - 1);
        } else {
            // vector is a movement per millisecond: 0.1 over a 16 ms step moves the particle 1.6
            // units.
            particles[i].pos += particles[i].vector * scale;
            box.addInternalPoint(particles[i].pos);
            ++i;
        }
    }
    // The margin is half the larger side given to setParticleSize, 2.5 for the default 5 by 5; the
    // particles' own sizes are not looked at.
    const f32 m = (particleSize.Width > particleSize.Height ? particleSize.Width : particleSize.Height) * 0.5f;
    box.MaxEdge += core::vector3df(m, m, m);
    box.MinEdge -= core::vector3df(m, m, m);
    if (particlesAreGlobal) {
        // Global particles built the box in world space, but a node's bounding box is expected in
        // its own space, so it is taken back through the inverse.
        const core::matrix4 inverse(AbsoluteTransformation, core::matrix4::EM4CONST_INVERSE);
        inverse.transformBoxEx(box);
    }
}

void SprayNode::render() {
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    scene::ICameraSceneNode* camera = SceneManager->getActiveCamera();
    if (!camera || !driver)
        return;
    // Billboards facing the camera, each corner placed as the engine places its quad's: a
    // texture coordinate (u, v) sits at pos + (1 - 2u) * horizontal + (1 - 2v) * vertical.
    const core::matrix4& m = camera->getViewFrustum()->getTransform(video::ETS_VIEW);
    // The camera's viewing axis, negated so that it points back at the viewer; it serves as the
    // normal of every vertex.
    const core::vector3df view(-m[2], -m[6], -m[10]);
    const u32 perParticle = static_cast<u32>(corners.size());
    const core::vector3df eye = camera->getAbsolutePosition();

    core::matrix4 world;
    if (!particlesAreGlobal)
        world.setTranslation(AbsoluteTransformation.getTranslation());
    // Vertices stay in particle space and the driver applies this offset through the world
    // transform. The cover test below runs on the CPU and needs it added by hand.
    const core::vector3df toWorld = world.getTranslation();
    driver->setTransform(video::ETS_WORLD, world);

    vertices.clear();
    indices.clear();
    skipped = 0;
    // White particles leave the texel as it is, so a batch of them draws through the sprite
    // shader unchanged.
    bool batchWhite = true;
    // Draws what has gathered and starts an empty batch. One tinted particle sends its whole batch
    // through the material's own type. The switch to the sprite shader is made on a copy, so the
    // material that callers set stays unchanged.
    auto flush = [&] {
        if (vertices.size()) {
            video::SMaterial drawn = material;
            if (batchWhite && material.MaterialType == video::EMT_TRANSPARENT_ALPHA_CHANNEL)
                SpriteShader::use(drawn, spriteMaterial);
            driver->setMaterial(drawn);
            driver->drawVertexPrimitiveList(vertices.data(), static_cast<u32>(vertices.size()), indices.data(),
                                            static_cast<u32>(indices.size() / 3), video::EVT_STANDARD, scene::EPT_TRIANGLES,
                                            video::EIT_16BIT);
        }
        vertices.clear();
        indices.clear();
        batchWhite = true;
    };
    for (u32 i = 0; i < particles.size(); ++i) {
        const scene::SParticle& p = particles[i];
        if (p.size.Width == 0.0f && p.size.Height == 0.0f)
            continue; // a shrunk particle covers no pixel
        f32 f = 0.5f * p.size.Width;
        const core::vector3df horizontal(m[0] * f, m[4] * f, m[8] * f);
        f = -0.5f * p.size.Height;
        const core::vector3df vertical(m[1] * f, m[5] * f, m[9] * f);
        std::array<core::vector3df, 4> at;
        std::array<core::vector3df, 4> inWorld;
        for (size_t c = 0; c < corners.size(); ++c) {
            // For blood.tga on a particle 10 wide, f is 5 and the left edge, u = 5/32, gives 1 -
            // 0.3125 = 0.6875, or 3.4375 units along the camera's horizontal axis; a whole square
            // would reach 5.
            at[c] = p.pos + horizontal * (1.0f - 2.0f * corners[c].X) + vertical * (1.0f - 2.0f * corners[c].Y);
            inWorld[c] = at[c] + toWorld;
        }
        // Every pixel of it would fail the depth test against the wall or the floor: skip it.
        if (skipHidden && RoomCover::hides(eye, inWorld.data(), inWorld.size())) {
            ++skipped;
            continue;
        }
        // Has to run before first and batchWhite are set, since flush resets what both depend on.
        // At four corners a full system needs 16250 * 4 = 65000 vertices, so it fits in one batch;
        // raising the particle cap or the corner count brings this into play.
        if (vertices.size() + perParticle > kMaxBatchVertices)
            flush();
        batchWhite = batchWhite && p.color.getRed() == 255 && p.color.getGreen() == 255 && p.color.getBlue() == 255;
        const u16 first = static_cast<u16>(vertices.size());
        for (size_t c = 0; c < corners.size(); ++c)
            vertices.push_back(video::S3DVertex(at[c], view, p.color, corners[c]));
        // A fan, turning the way the engine's quads turn, so that culling keeps them.
        for (u32 c = 1; c + 1 < perParticle; ++c) {
            indices.push_back(first);
            indices.push_back(static_cast<u16>(first + c));
            indices.push_back(static_cast<u16>(first + c + 1));
        }
    }
    // Draws the last, partly filled batch.
    flush();
}

// Sets the smallest and largest start size alike, so new particles all start at this size. It
// reaches only the emitter attached now: one set later keeps its own sizes, and living particles
// keep theirs.
void SprayNode::setParticleSize(const core::dimension2d<f32>& size) {
    if (emitter) {
        emitter->setMinStartSize(size);
        emitter->setMaxStartSize(size);
    }
    particleSize = size;
}

void SprayNode::setEmitter(scene::IParticleEmitter* newEmitter) {
    // Without this return, setting the same emitter again could drop its last reference before
    // grabbing it.
    if (newEmitter == emitter)
        return;
    if (emitter)
        emitter->drop();
    emitter = newEmitter;
    if (emitter)
        emitter->grab();
}

// Takes its own reference, so the caller can drop the one it got from a create method. An affector
// added twice runs twice in each step and is dropped twice.
void SprayNode::addAffector(scene::IParticleAffector* affector) {
    affector->grab();
    affectors.push_back(affector);
}

void SprayNode::removeAllAffectors() {
    for (auto it = affectors.begin(); it != affectors.end();) {
        (*it)->drop();
        // erase returns the following element, which is why the loop has no increment.
        it = affectors.erase(it);
    }
}

// The engine's emitters and affectors, built by its own particle system.
scene::IParticleAnimatedMeshSceneNodeEmitter* SprayNode::createAnimatedMeshSceneNodeEmitter(
    scene::IAnimatedMeshSceneNode* node, bool useNormalDirection, const core::vector3df& direction,
    f32 normalDirectionModifier, s32 mbNumber, bool everyMeshVertex, u32 minParticlesPerSecond,
    u32 maxParticlesPerSecond, const video::SColor& minStartColor, const video::SColor& maxStartColor,
    u32 lifeTimeMin, u32 lifeTimeMax, s32 maxAngleDegrees, const core::dimension2df& minStartSize,
    const core::dimension2df& maxStartSize) {
    return engine->createAnimatedMeshSceneNodeEmitter(node, useNormalDirection, direction, normalDirectionModifier,
                                                      mbNumber, everyMeshVertex, minParticlesPerSecond,
                                                      maxParticlesPerSecond, minStartColor, maxStartColor,
                                                      lifeTimeMin, lifeTimeMax, maxAngleDegrees, minStartSize,
                                                      maxStartSize);
}

scene::IParticleBoxEmitter* SprayNode::createBoxEmitter(
    const core::aabbox3df& emitBox, const core::vector3df& direction, u32 minParticlesPerSecond,
    u32 maxParticlesPerSecond, const video::SColor& minStartColor, const video::SColor& maxStartColor,
    u32 lifeTimeMin, u32 lifeTimeMax, s32 maxAngleDegrees, const core::dimension2df& minStartSize,
    const core::dimension2df& maxStartSize) {
    // The box is in the node's space: doParticleSystem moves global particles into the world after
    // they are emitted.
    return engine->createBoxEmitter(emitBox, direction, minParticlesPerSecond, maxParticlesPerSecond, minStartColor,
                                    maxStartColor, lifeTimeMin, lifeTimeMax, maxAngleDegrees, minStartSize,
                                    maxStartSize);
}

scene::IParticleCylinderEmitter* SprayNode::createCylinderEmitter(
    const core::vector3df& center, f32 radius, const core::vector3df& normal, f32 length, bool outlineOnly,
    const core::vector3df& direction, u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
    const video::SColor& minStartColor, const video::SColor& maxStartColor, u32 lifeTimeMin, u32 lifeTimeMax,
    s32 maxAngleDegrees, const core::dimension2df& minStartSize, const core::dimension2df& maxStartSize) {
    return engine->createCylinderEmitter(center, radius, normal, length, outlineOnly, direction,
                                         minParticlesPerSecond, maxParticlesPerSecond, minStartColor, maxStartColor,
                                         lifeTimeMin, lifeTimeMax, maxAngleDegrees, minStartSize, maxStartSize);
}

scene::IParticleMeshEmitter* SprayNode::createMeshEmitter(
    scene::IMesh* mesh, bool useNormalDirection, const core::vector3df& direction, f32 normalDirectionModifier,
    s32 mbNumber, bool everyMeshVertex, u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
    const video::SColor& minStartColor, const video::SColor& maxStartColor, u32 lifeTimeMin, u32 lifeTimeMax,
    s32 maxAngleDegrees, const core::dimension2df& minStartSize, const core::dimension2df& maxStartSize) {
    return engine->createMeshEmitter(mesh, useNormalDirection, direction, normalDirectionModifier, mbNumber,
                                     everyMeshVertex, minParticlesPerSecond, maxParticlesPerSecond, minStartColor,
                                     maxStartColor, lifeTimeMin, lifeTimeMax, maxAngleDegrees, minStartSize,
                                     maxStartSize);
}

scene::IParticlePointEmitter* SprayNode::createPointEmitter(
    const core::vector3df& direction, u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
    const video::SColor& minStartColor, const video::SColor& maxStartColor, u32 lifeTimeMin, u32 lifeTimeMax,
    s32 maxAngleDegrees, const core::dimension2df& minStartSize, const core::dimension2df& maxStartSize) {
    // White for both start colours lets render use the sprite shader, as long as no affector tints
    // the particles.
    return engine->createPointEmitter(direction, minParticlesPerSecond, maxParticlesPerSecond, minStartColor,
                                      maxStartColor, lifeTimeMin, lifeTimeMax, maxAngleDegrees, minStartSize,
                                      maxStartSize);
}

scene::IParticleRingEmitter* SprayNode::createRingEmitter(
    const core::vector3df& center, f32 radius, f32 ringThickness, const core::vector3df& direction,
    u32 minParticlesPerSecond, u32 maxParticlesPerSecond, const video::SColor& minStartColor,
    const video::SColor& maxStartColor, u32 lifeTimeMin, u32 lifeTimeMax, s32 maxAngleDegrees,
    const core::dimension2df& minStartSize, const core::dimension2df& maxStartSize) {
    return engine->createRingEmitter(center, radius, ringThickness, direction, minParticlesPerSecond,
                                     maxParticlesPerSecond, minStartColor, maxStartColor, lifeTimeMin, lifeTimeMax,
                                     maxAngleDegrees, minStartSize, maxStartSize);
}

scene::IParticleSphereEmitter* SprayNode::createSphereEmitter(
    const core::vector3df& center, f32 radius, const core::vector3df& direction, u32 minParticlesPerSecond,
    u32 maxParticlesPerSecond, const video::SColor& minStartColor, const video::SColor& maxStartColor,
    u32 lifeTimeMin, u32 lifeTimeMax, s32 maxAngleDegrees, const core::dimension2df& minStartSize,
    const core::dimension2df& maxStartSize) {
    return engine->createSphereEmitter(center, radius, direction, minParticlesPerSecond, maxParticlesPerSecond,
                                       minStartColor, maxStartColor, lifeTimeMin, lifeTimeMax, maxAngleDegrees,
                                       minStartSize, maxStartSize);
}

scene::IParticleAttractionAffector* SprayNode::createAttractionAffector(const core::vector3df& point, f32 speed,
                                                                        bool attract, bool affectX, bool affectY,
                                                                        bool affectZ) {
    // The point is compared with particle positions as stored, so for global particles, the
    // default, it is a world position and not an offset from the node.
    return engine->createAttractionAffector(point, speed, attract, affectX, affectY, affectZ);
}

scene::IParticleAffector* SprayNode::createScaleParticleAffector(const core::dimension2df& scaleTo) {
    return engine->createScaleParticleAffector(scaleTo);
}

scene::IParticleFadeOutAffector* SprayNode::createFadeOutParticleAffector(const video::SColor& targetColor,
                                                                          u32 timeNeededToFadeOut) {
    // Fading changes the particle's colour, so unless the colour stays white, batches holding a
    // fading particle leave the sprite shader.
    return engine->createFadeOutParticleAffector(targetColor, timeNeededToFadeOut);
}

scene::IParticleGravityAffector* SprayNode::createGravityAffector(const core::vector3df& gravity,
                                                                  u32 timeForceLost) {
    return engine->createGravityAffector(gravity, timeForceLost);
}

scene::IParticleRotationAffector* SprayNode::createRotationAffector(const core::vector3df& speed,
                                                                    const core::vector3df& pivotPoint) {
    // As with attraction, the pivot is in the particles' stored space: the world's for global
    // ones, the node's otherwise.
    return engine->createRotationAffector(speed, pivotPoint);
}
