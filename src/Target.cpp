#include "Target.h"

#include "RoomGeometry.h"

#include <cassert>
#include <vector>

using namespace irr;

namespace {
constexpr f32 kHitRadius = 0.5f;          // world units around the node position
constexpr double kRemoveDelay = 6.0;      // seconds from removeSoon to deletion
constexpr f32 kShellThrowSpeed = 4.0f;    // units/s towards the camera
constexpr f32 kShellThrowUpSpeed = 4.5f;  // units/s
} // namespace

Target::Target(IrrlichtDevice* device, sound::ISoundEngine* soundEngine)
    : Effects(device), soundEngine(soundEngine), velocity(0, 0, 0), acceleration(0, 0, 0),
      angularVelocity(0, 0, 0), size(0, 0, 0), age(0.0), dead(false), finished(false), score(0),
      unhit(false), shellsGiven(0), fullnessIncrease(0), removeTime(0.0),
      removeScheduled(false) {}

Target::~Target() {
    assert(sn && "sn");
    if (sn)
        sn->remove();
}

void Target::secondUpdate(double) {}

bool Target::update(double dt) {
    if (finished)
        return false;
    age += dt;
    const f32 d = static_cast<f32>(dt);
    sn->setPosition(sn->getPosition() + velocity * d);
    velocity += acceleration * d; // after the position step: this frame moves with the old velocity
    sn->setRotation(sn->getRotation() + angularVelocity * d);
    secondUpdate(dt);
    if (removeScheduled && age - removeTime > kRemoveDelay)
        finished = true;
    return !finished;
}

bool Target::shoot(core::line3df ray) {
    if (dead)
        return false;
    const core::vector3df p = sn->getPosition();
    // The segment, not the infinite line: a ray that ends short is measured from its end.
    const core::vector3df c = ray.getClosestPoint(p);
    if (c.getDistanceFrom(p) < kHitRadius) {
        hit(ray);
        return true;
    }
    return false;
}

void Target::hit(core::line3df ray) {
    const core::plane3df backWall(core::vector3df(0, 0, 0), core::vector3df(0, 0, 1));
    core::vector3df onWall;
    if (backWall.getIntersectionWithLine(ray.start, ray.getVector(), onWall)) {
        Splatter splat;
        splat.position = onWall;
        splat.texture = driver->getTexture("blood_dark.tga");
        splatters.push_back(splat);
    }
    hitScore();
    hitEffects(ray);
}

int Target::takeScore() {
    if (score > 0)
        flyText(core::stringw(score));
    const int taken = score;
    score = 0;
    return taken;
}

bool Target::takeUnhitFlag() {
    const bool taken = unhit;
    unhit = false;
    return taken;
}

int Target::takeShellsGiven() {
    const int n = shellsGiven;
    if (n > 0) {
        std::vector<scene::IAnimatedMesh*> shells(n, smgr->getMesh("shell.b3d"));
        const core::vector3df from = sn->getPosition();
        scene::ICameraSceneNode* camera = smgr->getActiveCamera();
        // The game always has a camera; without one the shells just go up.
        core::vector3df v(0, 0, 0);
        if (camera)
            v = (camera->getPosition() - from).normalize() * kShellThrowSpeed;
        v.Y = kShellThrowUpSpeed;
        meshSpray(shells.data(), static_cast<u16>(n), core::vector3df(0, 0, 0), v, room::kGravity);
    }
    shellsGiven = 0;
    return n;
}

int Target::takeFullnessIncrease() {
    const int taken = fullnessIncrease;
    fullnessIncrease = 0;
    return taken;
}

std::vector<Splatter> Target::getNewSplatters() {
    std::vector<Splatter> taken;
    taken.swap(splatters);
    return taken;
}

void Target::emptySceneNode() {
    const core::vector3df p = sn->getPosition();
    sn->remove(); // takes its children (sprays) with it
    sn = smgr->addEmptySceneNode(nullptr, -1);
    sn->setPosition(p);
}

scene::IAnimatedMeshSceneNode* Target::createBody(const char* meshName) {
    scene::IAnimatedMesh* mesh = ownCopy(smgr, meshName);
    scene::IAnimatedMeshSceneNode* body = smgr->addAnimatedMeshSceneNode(
        mesh, nullptr, -1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0), core::vector3df(1, 1, 1));
    if (mesh)
        mesh->drop(); // the node holds it
    sn = body ? static_cast<scene::ISceneNode*>(body) : smgr->addEmptySceneNode(nullptr, -1);
    return body;
}

scene::IAnimatedMesh* Target::ownCopy(scene::ISceneManager* smgr, const char* meshName) {
    scene::IAnimatedMesh* shared = smgr->getMesh(meshName);
    if (!shared)
        return nullptr;
    // The engine poses a skinned mesh for every node that shows it, once to find the node's
    // box and again to draw it; when nodes share the mesh, each poses it anew over the
    // others' pose in between, so each is skinned twice a frame. With a mesh of its own the
    // pose made for the box is still there to draw.
    if (shared->getMeshType() == scene::EAMT_SKINNED && shared->getFrameCount() > 1) {
        if (io::IReadFile* file = smgr->getFileSystem()->createAndOpenFile(meshName)) {
            scene::IAnimatedMesh* own = nullptr;
            // The scene manager tries its loaders last added first; so does this.
            for (u32 i = smgr->getMeshLoaderCount(); i-- > 0 && !own;) {
                scene::IMeshLoader* loader = smgr->getMeshLoader(i);
                if (loader->isALoadableFileExtension(meshName)) {
                    file->seek(0);
                    own = loader->createMesh(file);
                }
            }
            file->drop();
            if (own)
                return own;
        }
    }
    shared->grab(); // returned held, like a copy
    return shared;
}

void Target::removeSoon() {
    // A flag, not removeTime != 0: a target shot before its first update asks at age 0.
    if (removeScheduled)
        return;
    removeScheduled = true;
    removeTime = age;
}
