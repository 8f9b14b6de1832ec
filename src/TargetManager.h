#pragma once
#include "Target.h"
#include "sound/ISoundEngine.h"

#include <irrlicht.h>
#include <vector>

// Spawns the targets of one game, updates them, hands them the shots and sums up
// what they yield.
class TargetManager {
public:
    static const int MODE_COUNT = 4;

    TargetManager(irr::IrrlichtDevice* device, sound::ISoundEngine* soundEngine);
    ~TargetManager();

    // now: play clock in seconds; dt: this frame's step in seconds.
    void update(double now, double dt);
    bool shootTargets(irr::core::line3df ray);
    int getScoreIncrements();
    int takeUnhitCount();
    int takeShellsGained();
    int takeFullnessIncreases();
    std::vector<Splatter> getNewSplatters();
    // One randomised timer; true when it fires.
    bool timeStepped(int timer, double now, double interval, double spread);

    irr::IrrlichtDevice* device;
    sound::ISoundEngine* soundEngine;
    std::vector<Target*> targets; // owned, in order of creation
    float level;                  // difficulty, from 1.0 up by 0.4 a step
    int mode;                     // 0 .. MODE_COUNT-1
    std::vector<double> stepTimes; // per timer: -1 never asked, 0 asked once, else start time (s)
};
