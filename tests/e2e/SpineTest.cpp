// The real game binary under the test display: start, title screen, logs and the ways out.
#include "GameProcess.h"
#include "TestDevices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

using namespace irr;
using testsupport::ExitStatus;
using testsupport::GameProcess;
using testsupport::Screenshot;
using testsupport::XWindow;

namespace {

// Runs the built game as a separate process and judges it from outside, by its window, screen
// pixels, log files, stderr and exit status. The tests of a working start go through startToTitle,
// which returns once the window is focused and log.txt shows that frames are drawn; only then do
// they send keys, move the focus or take a screenshot. The title picture is checked against the
// pixels of intro.png, loaded through a separate engine device. The parameterised test expects no
// window, so it skips that helper and waits for the exit directly.
const double kWindowTimeoutSeconds = 30.0; // llvmpipe on a busy machine starts slowly
const double kFirstFrameTimeoutSeconds = 20.0;
const double kExitTimeoutSeconds = 15.0;
const video::SColor kClearColour(0, 180, 197, 255);

// Compares channel by channel with an inclusive tolerance and ignores alpha, so kClearColour's
// alpha of 0 does not matter. The casts to int let a difference go negative before abs; the
// channels are unsigned. With tolerance 12, reds of 100 and 112 match, 100 and 113 do not.
bool sameColour(video::SColor a, video::SColor b, int tolerance) {
    return std::abs(int(a.getRed()) - int(b.getRed())) <= tolerance &&
           std::abs(int(a.getGreen()) - int(b.getGreen())) <= tolerance &&
           std::abs(int(a.getBlue()) - int(b.getBlue())) <= tolerance;
}

struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The title picture as stored in media.zip, read through the engine.
class TitlePicture {
public:
    // Uses the null driver, as only the decoded pixels are needed and no window should open beside
    // the game's. If the device, the file or the decoding fails, image_ stays null, and the test
    // checks for that.
    TitlePicture() {
        device_ = testsupport::createTestDevice(video::EDT_NULL);
        if (!device_)
            return;
        if (io::IReadFile* file = device_->getFileSystem()->createAndOpenFile("intro.png")) {
            image_ = device_->getVideoDriver()->createImageFromFile(file);
            // The image is already decoded, so the reference to the file can go.
            file->drop();
        }
    }
    // The image goes before the device whose driver created it.
    ~TitlePicture() {
        if (image_)
            image_->drop();
        if (device_)
            device_->drop();
    }
    video::IImage* image() const { return image_; }

private:
    IrrlichtDevice* device_ = nullptr;
    video::IImage* image_ = nullptr;
};

class SpineTest : public ::testing::Test {
protected:
    // Starts the game and waits until it has its window, the focus and a drawn frame.
    void startToTitle(GameProcess& game, WindowRect* rect = nullptr) {
        ASSERT_TRUE(game.start()) << "cannot start " << GORVANE_GAME_BINARY;
        window = game.findAndFocusWindow(kWindowTimeoutSeconds);
        ASSERT_TRUE(window.valid()) << "no window; the program " << game.lastExit().describe()
                                    << "; its stderr: " << game.terminalStderr();
        // The frame-rate line stands as proof that the game loop is drawing; a window alone can
        // exist before its first frame.
        ASSERT_TRUE(game.waitForText("log.txt", "FPS: ", kFirstFrameTimeoutSeconds))
            << "no frame-rate line; log.txt: " << game.readFile("log.txt");
        if (rect) {
            ASSERT_TRUE(window.geometry(&rect->x, &rect->y, &rect->width, &rect->height));
        }
    }

    XWindow window;
};

TEST_F(SpineTest, TitleScreenShowsThePictureCentredOverTheRoomWithoutPointer) {
    GameProcess game;
    WindowRect win;
    startToTitle(game, &win);
    ASSERT_EQ(win.width, 1024);
    ASSERT_EQ(win.height, 768);

    // The pointer stays hidden over the picture and over the room.
    ASSERT_TRUE(testsupport::moveMouse(win.x + win.width / 2, win.y + win.height / 2));
    EXPECT_TRUE(testsupport::pointerIsHidden()) << "over the title picture";
    ASSERT_TRUE(testsupport::moveMouse(win.x + 5, win.y + win.height - 5));
    EXPECT_TRUE(testsupport::pointerIsHidden()) << "over the room";

    // Taken in screen coordinates: the window's own offset is added to each point sampled below.
    const Screenshot shot = game.screenshot("title.png");
    ASSERT_TRUE(shot.valid());
    TitlePicture title;
    ASSERT_NE(title.image(), nullptr) << "intro.png is missing from media.zip";
    const core::dimension2d<u32> size = title.image()->getDimension();
    const int w = static_cast<int>(size.Width), h = static_cast<int>(size.Height);
    // Half the window less half the picture: in the 1024-wide window a picture 600 wide would
    // start 512 - 300 = 212 pixels from the window's left edge.
    const int left = win.x + win.width / 2 - w / 2;
    const int top = win.y + win.height / 2 - h / 2;

    // Opaque pixels of the picture appear unchanged at the centred position.
    const int step = 7;
    // Sampling every seventh pixel in both directions reads about one in 49.
    int opaque = 0, matching = 0;
    for (int y = 0; y < h; y += step)
        for (int x = 0; x < w; x += step) {
            const video::SColor expected = title.image()->getPixel(x, y);
            // Translucent pixels blend with the room behind them, so their colour on screen is not
            // the stored one.
            if (expected.getAlpha() != 255)
                continue;
            ++opaque;
            if (sameColour(shot.pixel(left + x, top + y), expected, 12))
                ++matching;
        }
    // Without this floor an empty sample would pass the next check, as 0 >= 0.
    ASSERT_GT(opaque, 50) << "the picture has too few opaque pixels to compare";
    // Integer arithmetic rounds the threshold down: of 51 opaque samples 48 must match, so three
    // may differ.
    EXPECT_GE(matching, opaque * 95 / 100) << matching << " of " << opaque << " picture pixels match; see "
                                           << shot.path();

    // Along the bottom edge the camera sees the floor: the room is drawn, not the clear colour.
    const struct {
        // Relative to the window, 8 pixels in from its edges.
        int x, y;
    } roomPoints[] = {{8, win.height - 8}, {win.width / 2, win.height - 8}, {win.width - 8, win.height - 8}};
    int roomPointsOutside = 0;
    for (const auto& p : roomPoints) {
        const int sx = win.x + p.x, sy = win.y + p.y;
        // A point under the picture says nothing about the room.
        if (sx >= left && sx < left + w && sy >= top && sy < top + h)
            continue;
        ++roomPointsOutside;
        EXPECT_FALSE(sameColour(shot.pixel(sx, sy), kClearColour, 3)) << "at " << p.x << "," << p.y;
    }
    // If the picture hid all the points, the loop above would have checked nothing.
    EXPECT_GT(roomPointsOutside, 0) << "the title picture covers the bottom of the window";

    EXPECT_TRUE(game.fileExists("errlog.txt"));
    EXPECT_TRUE(testsupport::pressKey("Escape"));
    EXPECT_TRUE(game.waitForExit(kExitTimeoutSeconds).exited);
}

TEST_F(SpineTest, EscapeOnTheTitleScreenEndsWithStatusZero) {
    GameProcess game;
    startToTitle(game);
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    const ExitStatus status = game.waitForExit(kExitTimeoutSeconds);
    EXPECT_TRUE(status.exited && !status.timedOut && status.code == 0) << status.describe();
}

TEST_F(SpineTest, LosingTheFocusEndsWithStatusZero) {
    GameProcess game;
    startToTitle(game);
    // Stays open until the test ends, so the focus has somewhere to be while the game reacts. No
    // key is sent: the loss of focus alone must end the game.
    testsupport::OtherWindow other;
    ASSERT_TRUE(other.valid()) << "cannot open a second window";
    ASSERT_TRUE(other.focus());
    const ExitStatus status = game.waitForExit(kExitTimeoutSeconds);
    EXPECT_TRUE(status.exited && !status.timedOut && status.code == 0) << status.describe();
}

TEST_F(SpineTest, StartTruncatesBothLogs) {
    GameProcess::Options options;
    // Holds no "FPS: ", so startToTitle cannot take the old log for a drawn frame, and the last
    // check can only be met by the new run.
    const std::string stale = "line left by an earlier run\n";
    options.files["log.txt"] = stale;
    options.files["errlog.txt"] = stale;
    GameProcess game(options);
    startToTitle(game);
    ASSERT_TRUE(testsupport::pressKey("Escape"));
    // The logs are read only after the exit, when the game writes no more to them.
    EXPECT_TRUE(game.waitForExit(kExitTimeoutSeconds).exited);
    EXPECT_EQ(game.readFile("log.txt").find(stale), std::string::npos) << game.readFile("log.txt");
    EXPECT_EQ(game.readFile("errlog.txt").find(stale), std::string::npos) << game.readFile("errlog.txt");
    EXPECT_NE(game.readFile("log.txt").find("FPS: "), std::string::npos) << "the new run logs its frame rate";
}

// Starts that cannot work end at once with status 1 and say why on the terminal.
struct FailedStart {
    // Also becomes the end of the test's name, so it must be unique and use only letters and
    // digits.
    const char* name;
    bool withMediaZip;
    bool withDisplay;
    const char* mentioned; // text the terminal line holds
    const char* folderInTheWay = nullptr; // a folder made in the run directory under this name
};

// GoogleTest finds this by argument type and prints the case's name instead of the struct's raw
// bytes.
void PrintTo(const FailedStart& c, std::ostream* out) { *out << c.name; }

class SpineFailedStartTest : public ::testing::TestWithParam<FailedStart> {};

TEST_P(SpineFailedStartTest, EndsWithStatusOneAndAClearLine) {
    const FailedStart& c = GetParam();
    GameProcess::Options options;
    options.copyMediaZip = c.withMediaZip;
    if (!c.withDisplay)
        options.env["DISPLAY"] = testsupport::unusedDisplay();
    GameProcess game(options);
    // The run directory's path comes from the GameProcess, so the folder is made after that object
    // exists but before the start, when the game would open its log.
    if (c.folderInTheWay) {
        ASSERT_TRUE(std::filesystem::create_directory(game.path(c.folderInTheWay)));
    }
    ASSERT_TRUE(game.start());
    const ExitStatus status = game.waitForExit(kExitTimeoutSeconds);
    EXPECT_TRUE(status.exited && !status.timedOut && status.code == 1) << status.describe();
    const std::string err = game.terminalStderr();
    EXPECT_NE(err.find(c.mentioned), std::string::npos) << "terminal stderr: " << err;
    // The first and last match must be the same one. With "Gorvane: a" and "Gorvane: b" on two
    // lines, find gives 0 and rfind 11, and the check fails.
    EXPECT_EQ(err.find("Gorvane: "), err.rfind("Gorvane: ")) << "one line, not two: " << err;
    EXPECT_FALSE(XWindow::find("^Gorvane$", 0.0).valid()) << "no window is left behind";
}

// Each case breaks one thing and leaves the rest in order, so the expected word on stderr points
// to that cause. For NoLogs a folder named log.txt stands where the log file should go.
INSTANTIATE_TEST_SUITE_P(Spine, SpineFailedStartTest,
                         ::testing::Values(FailedStart{"NoMediaZip", false, true, "media.zip"},
                                           FailedStart{"NoDisplay", true, false, "display"},
                                           FailedStart{"NoLogs", true, true, "log.txt", "log.txt"}),
                         [](const ::testing::TestParamInfo<FailedStart>& info) { return info.param.name; });

} // namespace
