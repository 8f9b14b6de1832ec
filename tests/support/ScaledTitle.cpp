/*
 * Starts the game, waits for its window and its first FPS line in the log, then takes screenshots
 * until one shows the title scaled up to both black bars. measure() judges each shot by counting
 * white pixels and by sampling columns on the bars and just inside the picture.
 */
#include "ScaledTitle.h"

#include <chrono>
#include <thread>

namespace testsupport {
namespace {

bool isBlack(irr::video::SColor c) { return c.getRed() < 8 && c.getGreen() < 8 && c.getBlue() < 8; }

constexpr int kTitleWhite = 2000; // the title's start line and its "Esc quits"

// For 1920x1080 the bar is (1920 - 1440) / 2 = 240 wide. Rows 0 to 1071 in steps of 9 make 120, so
// there are 720 bar samples and 240 edge samples, the latter in columns 241 and 1678.
ScaledTitle measure(Screenshot shot, int width, int height) {
    ScaledTitle title;
    title.shot = std::move(shot);
    // The picture at the largest 4:3 size that fits, centred.
    const int bar = (width - height * 4 / 3) / 2;
    title.white = title.shot.count(isWhite);
    for (int y = 0; y < height; y += 9) {
        for (int x : {0, bar / 2, bar - 1, width - bar, width - bar / 2, width - 1}) {
            ++title.barPixels;
            title.blackBarPixels += isBlack(title.shot.pixel(x, y));
        }
        for (int x : {bar + 1, width - bar - 2}) {
            ++title.edgePixels;
            title.blackEdgePixels += isBlack(title.shot.pixel(x, y));
        }
    }
    return title;
}

} // namespace

std::string ScaledTitle::describe() const {
    return shot.path() + ": bars " + std::to_string(blackBarPixels) + " of " + std::to_string(barPixels) +
           " black, picture edges " + std::to_string(blackEdgePixels) + " of " + std::to_string(edgePixels) +
           " black, white " + std::to_string(white);
}

ScaledTitle waitForScaledTitle(GameProcess& game, XWindow* window, int screenWidth, int screenHeight,
                               double timeoutSeconds) {
    // An empty result fails both barsBlack() and reachesBars(), since each asks for at least one
    // sample.
    if (!game.start())
        return ScaledTitle();
    *window = game.findWindow(timeoutSeconds);
    if (!window->valid() || !game.waitForText("log.txt", "FPS: ", timeoutSeconds))
        return ScaledTitle();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (int i = 0;; ++i) {
        ScaledTitle title = measure(game.screenshot("title-" + std::to_string(i) + ".png"), screenWidth, screenHeight);
        // At the deadline, or once the game has ended, the last shot is returned even if it does
        // not fit, so the caller has to check it.
        if ((title.white >= kTitleWhite && title.reachesBars()) || std::chrono::steady_clock::now() >= deadline ||
            !game.running())
            return title;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

} // namespace testsupport
