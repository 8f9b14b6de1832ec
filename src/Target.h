#pragma once
#include "Effects.h"
#include "sound/ISoundEngine.h"

#include <irrlicht.h>
#include <vector>

// A splat waiting to be painted into the wall or floor canvas.
struct Splatter {
    irr::core::vector3df position;            // world point
    irr::video::ITexture* texture = nullptr;  // borrowed from the texture cache
};

// Base of everything the player can shoot. Owns its scene node sn and what it yielded
// until the target manager collects it.
class Target : public Effects {
public:
    Target(irr::IrrlichtDevice* device, sound::ISoundEngine* soundEngine);
    virtual ~Target();

    virtual void secondUpdate(double dt);
    virtual void hitScore() = 0;
    virtual void hitEffects(irr::core::line3df ray) = 0;

    // Moves the node by one step of dt seconds; false once the target is to be deleted.
    bool update(double dt);
    // True when the ray segment passes within 0.5 units of the node.
    bool shoot(irr::core::line3df ray);
    void hit(irr::core::line3df ray);

    int takeScore();
    bool takeUnhitFlag();
    int takeShellsGiven();
    int takeFullnessIncrease();
    std::vector<Splatter> getNewSplatters();

    void emptySceneNode();
    void removeSoon();

protected:
    // Makes sn an animated node of the mesh at the origin and returns it. Without the mesh
    // sn becomes an invisible node, which keeps the target working, and the result is null.
    irr::scene::IAnimatedMeshSceneNode* createBody(const char* meshName);

public:
    // The named mesh, held by the caller (drop it): an animated skinned mesh is loaded anew,
    // a copy of its own, any other is the shared one from the cache. Null when it does not load.
    static irr::scene::IAnimatedMesh* ownCopy(irr::scene::ISceneManager* smgr, const char* meshName);

    sound::ISoundEngine* soundEngine;     // borrowed
    irr::core::vector3df velocity;        // units/s
    irr::core::vector3df acceleration;    // units/s^2
    irr::core::vector3df angularVelocity; // degrees/s
    irr::core::vector3df size;            // bounding-box extent of the kind's mesh
    double age;                           // seconds of updates so far
    bool dead;                            // can no longer be hit
    bool finished;                        // to be deleted
    int score;
    bool unhit;
    int shellsGiven;
    int fullnessIncrease;                 // may be negative
    std::vector<Splatter> splatters;
    double removeTime;                    // age at the first removeSoon; 0 until then
    bool removeScheduled;                 // removeSoon has been called (removeTime may be 0)
};
