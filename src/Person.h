#pragma once
#include "Target.h"

// Thrown from behind the back wall towards the player. A high hit bursts it, a low one
// pins it to the wall where it slides down leaving a stain trail; unshot, it bursts on
// the floor and fills the fullness meter.
class Person : public Target {
public:
    Person(irr::IrrlichtDevice* device, sound::ISoundEngine* soundEngine);

    void secondUpdate(double dt) override;
    void hitScore() override;
    void hitEffects(irr::core::line3df ray) override;

    // Gibs, blood and tubing; runs once per person.
    void bigSpray();

    // A body's size: the extent of its mesh in the first frame of its animation. A fixed
    // pose, so that where a person starts and whether a hit bursts it never depend on what
    // the engine drew before.
    static irr::core::vector3df firstFrameSize(irr::scene::IAnimatedMesh* mesh);

    double hitTime;                      // age when shot; 0 = not shot
    bool sliding;                        // the slide down the wall (and the stain trail) has started
    irr::video::ITexture* stainTexture;  // stain of the trail, chosen when the slide starts
    bool bigSprayDone;
};
