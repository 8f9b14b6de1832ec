#pragma once
// The game's title screen taken off a whole screen of the test's own, with the 1024x768
// picture scaled to the screen's height between two black bars, for the tests of the ways a
// scaled picture reaches the window.
#include "GameProcess.h"

#include <string>

namespace testsupport {

struct ScaledTitle {
    Screenshot shot;
    int barPixels = 0, blackBarPixels = 0;   // samples on the two bars
    int edgePixels = 0, blackEdgePixels = 0; // samples on the picture's own edge columns
    int white = 0;                           // white pixels: the title's lines, the daisies

    bool barsBlack() const { return blackBarPixels == barPixels && barPixels > 0; }
    bool reachesBars() const { return blackEdgePixels == 0 && edgePixels > 0; }
    std::string describe() const;
};

// Starts the game on $DISPLAY (a screen of the given size), waits for its window to cover the
// screen and for a screenshot whose picture reaches both bars (the first frames can be drawn
// before the window has its size); the last screenshot taken, invalid when none was.
ScaledTitle waitForScaledTitle(GameProcess& game, XWindow* window, int screenWidth, int screenHeight,
                               double timeoutSeconds);

} // namespace testsupport
