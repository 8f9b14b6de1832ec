#include "Person.h"

#include "RoomGeometry.h"

#include <cstdlib>

using namespace irr;

namespace {
constexpr f32 kPinHeight = 7.0f;          // a hit with the node's top above this bursts the body
constexpr f32 kWallZ = 0.1f;              // pinned bodies hang just in front of the back wall
constexpr double kHoldTime = 1.0;         // seconds a pinned body hangs still before sliding
constexpr f32 kSlideAcceleration = -0.25f;
constexpr f32 kStainMinHeight = 0.01f;    // no stains at or below the floor
constexpr f32 kFall = -4.0f;              // units/s^2
constexpr f32 kBurstSpeed = 40.0f;        // units/s along the shot
constexpr int kPoints = 200;
constexpr int kLandingFullness = 10;
constexpr int kShellChancePercent = 20;
constexpr f32 kStartHeight = 7.0f;        // thrown from inside a window, this high ...
constexpr f32 kStartDepth = -2.0f;        // ... and this far behind the wall

const char* const kSquelch = "sfx/squelch0.wav";
const char* const kPinSquelch = "sfx/squelch2.wav";

// A random sign: negative when the next draw is odd.
int withRandomSign(int magnitude) { return (rand() & 1) ? -magnitude : magnitude; }
} // namespace

core::vector3df Person::firstFrameSize(scene::IAnimatedMesh* mesh) {
    // The extent of the vertices as posed for frame 0, not the mesh's box, which a skinned
    // mesh only brings up to date for the pose before its last.
    scene::IMesh* pose = mesh->getMesh(0);
    const bool skinned = mesh->getMeshType() == scene::EAMT_SKINNED;
    core::aabbox3df box;
    bool first = true;
    for (u32 b = 0; pose && b < pose->getMeshBufferCount(); ++b) {
        scene::IMeshBuffer* buffer = pose->getMeshBuffer(b);
        const core::matrix4 place =
            skinned ? static_cast<scene::SSkinMeshBuffer*>(buffer)->Transformation : core::matrix4();
        for (u32 v = 0; v < buffer->getVertexCount(); ++v) {
            core::vector3df at = buffer->getPosition(v);
            place.transformVect(at);
            if (first)
                box.reset(at);
            else
                box.addInternalPoint(at);
            first = false;
        }
    }
    return first ? core::vector3df(0, 0, 0) : box.getExtent();
}

Person::Person(IrrlichtDevice* device, sound::ISoundEngine* soundEngine)
    : Target(device, soundEngine), hitTime(0.0), sliding(false), stainTexture(nullptr),
      bigSprayDone(false) {
    scene::IAnimatedMeshSceneNode* body = createBody("person.b3d");
    const int animationSpeed = 6000 + rand() % 3000;
    if (body)
        body->setAnimationSpeed(static_cast<f32>(animationSpeed));
    sn->setRotation(core::vector3df(static_cast<f32>(-90 - rand() % 140), 0, 0));
    size = body ? firstFrameSize(body->getMesh()) : sn->getBoundingBox().getExtent();

    const f32 windowX = room::kWindowCentres[rand() % 3];
    sn->setPosition(core::vector3df(windowX, kStartHeight + size.Y / 2, kStartDepth));

    const int m = rand() % 1000;
    velocity = core::vector3df(withRandomSign(m) / 10000.0f, 3.0f, 2.0f);
    acceleration = core::vector3df(0, kFall, 0);
    const int spinX = withRandomSign(rand() % 5);
    const int spinY = withRandomSign(rand() % 5);
    const int spinZ = withRandomSign(rand() % 5);
    angularVelocity = core::vector3df(static_cast<f32>(spinX), static_cast<f32>(spinY), static_cast<f32>(spinZ));
}

void Person::secondUpdate(double) {
    static const char* const bloodStains[] = {"bloodstain0.tga", "bloodstain1.tga", "bloodstain2.tga"};
    const core::vector3df p = sn->getPosition();
    if (dead) {
        if (hitTime != 0.0 && age - hitTime > kHoldTime && !sliding) {
            sliding = true;
            acceleration.Y = kSlideAcceleration;
            stainTexture = driver->getTexture(bloodStains[rand() % 3]);
        }
        if (p.Y > kStainMinHeight && sliding) {
            Splatter stain;
            stain.position = p;
            stain.texture = stainTexture;
            splatters.push_back(stain);
        }
    }
    if (p.Y < 0.0f) {
        if (!dead) { // reached the floor unshot
            emptySceneNode();
            bigSpray();
            sound::playOnce(soundEngine, kSquelch);
            sn->setPosition(p);
            unhit = true;
            fullnessIncrease += kLandingFullness;
            if (rand() % 100 < kShellChancePercent)
                shellsGiven += 1;
            Splatter splat;
            splat.position = p;
            splat.texture = driver->getTexture("blood_dark.tga");
            splatters.push_back(splat);
        }
        dead = true;
        removeSoon();
    }
}

void Person::hitScore() { score += kPoints; }

void Person::hitEffects(core::line3df ray) {
    dead = true;
    hitTime = age;
    sliding = false;
    velocity = core::vector3df(0, 0, 0);
    acceleration = core::vector3df(0, 0, 0);
    angularVelocity = core::vector3df(0, 0, 0);

    // Flat to the wall, at a random angle within it.
    core::vector3df rotation = sn->getRotation();
    rotation.X = 0;
    rotation.Y = 0;
    rotation.Z = static_cast<f32>(rand() % 360);
    sn->setRotation(rotation);

    const core::vector3df p = sn->getPosition();
    if (p.Y + size.Y > kPinHeight) {
        sound::playOnce(soundEngine, kSquelch);
        velocity = ray.getVector().normalize() * kBurstSpeed;
        acceleration.Y = kFall;
        emptySceneNode();
        bigSpray();
        removeSoon();
        return;
    }

    // Pin: slide the body along the line from the eye onto the wall, so it keeps its
    // place on screen.
    scene::ICameraSceneNode* camera = smgr->getActiveCamera();
    const core::vector3df e = camera ? camera->getPosition() : room::kEye; // the game always has one
    const core::vector3df d = (p - e).normalize();
    core::vector3df pinned = p;
    if (d.Z != 0.0f)
        pinned = e + d * (-(e.Z - kWallZ)) / d.Z;
    pinned.Z = kWallZ;
    sn->setPosition(pinned);
    scene::IAnimatedMeshSceneNode* interior = smgr->addAnimatedMeshSceneNode(
        smgr->getMesh("interior.b3d"), sn, -1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0),
        core::vector3df(1, 1, 1));
    if (interior)
        interior->setMaterialFlag(video::EMF_LIGHTING, false);
    sound::playOnce(soundEngine, kPinSquelch);
}

void Person::bigSpray() {
    if (bigSprayDone)
        return;
    bigSprayDone = true;
    const core::vector3df atNode(0, 0, 0);
    scene::IAnimatedMesh* gibs[] = {smgr->getMesh("person_gib0.b3d"), smgr->getMesh("person_gib1.b3d"),
                                    smgr->getMesh("person_gib2.b3d")};
    particleSpray(driver->getTexture("blood.tga"), gibs, 3, atNode, core::vector3df(0, 0.005f, 0), 4000, 100,
                  5000, 0.4f);
    particleSpray(driver->getTexture("tubing0.tga"), nullptr, 0, atNode, core::vector3df(0, 0.007f, 0), 100, 50,
                  1000, 0.4f);
    particleSpray(driver->getTexture("tubing1.tga"), nullptr, 0, atNode, core::vector3df(0, 0.007f, 0), 100, 50,
                  1000, 0.4f);
}
