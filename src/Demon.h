#pragma once
#include "Target.h"

// Flies across the room bobbing up and down. One hit kills it, empties the fullness
// meter by 50 and gives a few shells.
class Demon : public Target {
public:
    Demon(irr::IrrlichtDevice* device, sound::ISoundEngine* soundEngine);

    void secondUpdate(double dt) override;
    void hitScore() override;
    void hitEffects(irr::core::line3df ray) override;
};
