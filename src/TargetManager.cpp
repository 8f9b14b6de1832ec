/*
 * Keeps the list of live targets: spawns people, ducks and demons on random timers, steps them and
 * gathers what they yield. update fires the timers first, then moves the targets and deletes the
 * finished ones, so a target spawned in a call gets its first step there too. Score, shells,
 * fullness and splatters stay in the targets until the take and get methods empty them; whatever
 * is uncollected when update deletes a target is lost with it.
 */
#include "TargetManager.h"

#include "Demon.h"
#include "Duck.h"
#include "Person.h"

#include <cstdio>
#include <cstdlib>

using namespace irr;

namespace {

// Base spawn intervals in seconds at level 1.0; the level divides them.
struct SpawnMode {
    double personInterval;
    double duckInterval;
    double demonInterval;
};

// Indexed by mode. At level 1.4 an interval of 1.4 s becomes 1.0 s; the random delay added to it
// does not shrink with the level.
const SpawnMode kModes[TargetManager::MODE_COUNT] = {
    {1.4, 7.0, 40.0},   // people now and then, a few ducks
    {0.28, 1.75, 4.0},  // everything fast
    {1.4, 1.0, 40.0},   // mostly ducks
    {0.7, 12.0, 4.0},   // demons and a steady stream of people
};

enum Timer { kPersonTimer, kDuckTimer, kDemonTimer, kLevelTimer, kModeTimer };

// Random delay ceilings in whole seconds, added after each firing.
constexpr double kPersonSpread = 1.0;
constexpr double kDuckSpread = 2.0;
constexpr double kDemonSpread = 4.0;
constexpr double kLevelInterval = 40.0;
constexpr double kLevelSpread = 0.0;
constexpr double kModeInterval = 20.0;
constexpr double kModeSpread = 10.0;
constexpr double kLevelStep = 0.4;

constexpr double kNeverAsked = -1.0;
constexpr double kNotStarted = 0.0;

// Sum of one take operation over every target, in list order.
int sumOverTargets(const std::vector<Target*>& targets, int (Target::*take)()) {
    int sum = 0;
    for (Target* target : targets)
        sum += (target->*take)();
    return sum;
}

} // namespace

TargetManager::TargetManager(IrrlichtDevice* device, sound::ISoundEngine* soundEngine)
    : device(device), soundEngine(soundEngine), level(1.0f), mode(0) {
    const int ducks = 1 + rand() % 3;
    for (int i = 0; i < ducks; ++i)
        targets.push_back(new Duck(device, soundEngine));
}

// Deleting a target removes its scene node, so the scene must still exist here.
TargetManager::~TargetManager() {
    for (Target* target : targets)
        delete target;
}

// The first call for a timer only registers it and the second starts it, so neither fires. A
// firing sets start up to spread seconds ahead: with interval 1.4 and spread 1.0 the next one is
// due 1.4 to 2.399 s later. A late call fires once and does not catch up.
bool TargetManager::timeStepped(int timer, double now, double interval, double spread) {
    // Grown before the reference below is taken, since push_back may move the elements.
    while (static_cast<int>(stepTimes.size()) < timer + 1)
        stepTimes.push_back(kNeverAsked);
    double& start = stepTimes[timer];
    if (start == kNeverAsked) {
        start = kNotStarted;
        return false;
    }
    if (start == kNotStarted) {
        start = now;
        return false;
    }
    if (now - start > interval) {
        // The level timer's spread of 0.0 would make k zero and the modulo divide by zero; raised
        // to 1 it delays by 0 to 0.999 s.
        if (spread < 1.0)
            spread = 1.0;
        const int k = static_cast<int>(spread);
        start = now + (rand() % (k * 1000)) / 1000.0;
        return true;
    }
    return false;
}

void TargetManager::update(double now, double dt) {
    const SpawnMode& spawn = kModes[mode];
    if (timeStepped(kPersonTimer, now, spawn.personInterval / level, kPersonSpread))
        targets.push_back(new Person(device, soundEngine));
    if (timeStepped(kDuckTimer, now, spawn.duckInterval / level, kDuckSpread)) {
        const int ducks = 1 + rand() % 2;
        for (int i = 0; i < ducks; ++i)
            targets.push_back(new Duck(device, soundEngine));
    }
    if (timeStepped(kDemonTimer, now, spawn.demonInterval / level, kDemonSpread))
        targets.push_back(new Demon(device, soundEngine));

    if (timeStepped(kLevelTimer, now, kLevelInterval, kLevelSpread)) {
        level = static_cast<float>(level + kLevelStep);
        printf("Level Increased: %f\n", level);
    }
    if (timeStepped(kModeTimer, now, kModeInterval, kModeSpread)) {
        mode = (mode + 1 + rand() % 3) % MODE_COUNT; // never the same mode again
        printf("Mode Changed: %i\n", mode);
    }

    for (size_t i = 0; i < targets.size();) {
        if (targets[i]->update(dt)) {
            ++i;
        } else {
            delete targets[i];
            targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(i)); // the next one moves into i
        }
    }
}

bool TargetManager::shootTargets(core::line3df ray) {
    bool anyHit = false;
    // shoot stands left of the || so that an earlier hit cannot short-circuit it.
    for (Target* target : targets)
        anyHit = target->shoot(ray) || anyHit; // every target in reach is hit, not just the first
    return anyHit;
}

int TargetManager::getScoreIncrements() { return sumOverTargets(targets, &Target::takeScore); }

int TargetManager::takeUnhitCount() {
    int count = 0;
    for (Target* target : targets)
        if (target->takeUnhitFlag())
            ++count;
    return count;
}

// Also throws the counted shells into the scene; a second call straight after yields 0.
int TargetManager::takeShellsGained() { return sumOverTargets(targets, &Target::takeShellsGiven); }

int TargetManager::takeFullnessIncreases() { return sumOverTargets(targets, &Target::takeFullnessIncrease); }

std::vector<Splatter> TargetManager::getNewSplatters() {
    std::vector<Splatter> all;
    for (Target* target : targets) {
        const std::vector<Splatter> own = target->getNewSplatters();
        all.insert(all.end(), own.begin(), own.end());
    }
    return all;
}
