#pragma once
#include "Target.h"

// Walks along the floor from one side of the room to the other. The first hit wounds it
// (faster, bleeding), the second kills it.
class Duck : public Target {
public:
    Duck(irr::IrrlichtDevice* device, sound::ISoundEngine* soundEngine);

    void secondUpdate(double dt) override;
    void hitScore() override;
    void hitEffects(irr::core::line3df ray) override;

    float heading; // +1 walking towards +x, -1 towards -x
    bool wounded;  // the first hit has been taken
};
