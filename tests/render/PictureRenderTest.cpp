// The game's 1024x768 picture in windows of other sizes on OpenGL: shown scaled to fit with
// black bars, clicks mapped into it; and at exactly 1024x768 drawn as before, pixel for pixel.
// The frames the game draws are read back after its endScene: on Xvfb the swap leaves the
// back buffer as it was.
#include "Person.h"
#include "TestGame.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace irr;

namespace {

const video::SColor kClear(0, 180, 197, 255);

int difference(video::SColor a, video::SColor b) {
    return std::abs(static_cast<int>(a.getRed()) - static_cast<int>(b.getRed())) +
           std::abs(static_cast<int>(a.getGreen()) - static_cast<int>(b.getGreen())) +
           std::abs(static_cast<int>(a.getBlue()) - static_cast<int>(b.getBlue()));
}

size_t differingPixels(const std::vector<video::SColor>& a, const std::vector<video::SColor>& b) {
    size_t count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        count += (a[i].color | 0xff000000) != (b[i].color | 0xff000000);
    return count + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// ---------------------------------------------------------------------------
// At 1024x768: no render target, the same picture as the drawing before scaling existed.

class DirectPictureRenderTest : public testsupport::GLGameTest {
protected:
    // A game of seeded targets, a few frames in, with splats waiting and a shot's flash up.
    void playSeeded() {
        srand(77);
        game->start();
        game->targetManager->targets.push_back(new Person(device, &sounds));
        game->targetManager->targets.push_back(new Person(device, &sounds));
        device->getCursorControl()->setPosition(400, 300);
        for (int frame = 0; frame < 30; ++frame) {
            setTime(device->getTimer()->getTime() + 17);
            game->frameSeconds = 0.017;
            game->collectYields();
            game->targetManager->update(game->totalTime, game->frameSeconds);
            if (frame == 20)
                game->OnEvent(testsupport::mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 512, 300));
            if (frame < 29)
                game->drawPlayingFrame();
        }
    }

    // The play frame as it was drawn before the picture could be scaled.
    std::vector<video::SColor> drawPlayingFrameAsBefore() {
        driver->beginScene(true, true, kClear);
        for (const Splatter& splat : game->targetManager->getNewSplatters())
            game->bloodSplat(splat.position, splat.texture);
        driver->setRenderTarget(nullptr, true, true, kClear);
        smgr->drawAll();
        guienv->drawAll();
        game->bars->render(game->frameSeconds);
        game->drawCrosshair();
        std::vector<video::SColor> pixels = backBufferPixels();
        driver->endScene();
        game->removeGunFlash();
        return pixels;
    }

    void restartFixture() {
        TearDown();
        SetUp();
    }
};

TEST_F(DirectPictureRenderTest, TitleIsTheSameAsBeforeWithNoRenderTarget) {
    driver->beginScene(true, true, kClear);
    smgr->drawAll();
    guienv->drawAll();
    const std::vector<video::SColor> before = backBufferPixels();
    driver->endScene();

    game->drawMenuFrame();
    EXPECT_EQ(game->picture->target(), nullptr);
    EXPECT_FALSE(game->picture->scaledFrame());
    EXPECT_EQ(game->picture->route(), PicturePath::Route::Direct);
    EXPECT_EQ(differingPixels(backBufferPixels(), before), 0u);
}

TEST_F(DirectPictureRenderTest, SeededPlayFrameIsTheSameAsBefore) {
    playSeeded();
    const std::vector<video::SColor> before = drawPlayingFrameAsBefore();
    ASSERT_GT(game->score + static_cast<int>(game->shells), 0);

    restartFixture();
    ASSERT_FALSE(HasFatalFailure());
    playSeeded();
    game->drawPlayingFrame();
    EXPECT_EQ(game->picture->target(), nullptr);
    EXPECT_EQ(differingPixels(backBufferPixels(), before), 0u);
}

// ---------------------------------------------------------------------------
// A 1920x1080 window: the picture at 1440x1080 between two 240-pixel black bars.

// The renderer's own scaling, as on a GPU; the shared-memory way is SoftwarePresenterRenderTest's.
class ScaledPictureRenderTest : public testsupport::GLGameTest {
protected:
    ScaledPictureRenderTest() { windowSize = core::dimension2d<u32>(1920, 1080); }
    void SetUp() override {
        GLGameTest::SetUp();
        if (game)
            game->picture->sharedMemory = false;
    }
};

TEST_F(ScaledPictureRenderTest, TitleIsShownCentredBetweenBlackBars) {
    ASSERT_EQ(driver->getScreenSize(), core::dimension2d<u32>(1920, 1080));
    game->drawMenuFrame();
    ASSERT_TRUE(game->picture->scaledFrame());
    ASSERT_EQ(game->picture->route(), PicturePath::Route::GpuScaled);
    const std::vector<video::SColor> window = backBufferPixels();
    auto at = [&](s32 x, s32 y) { return window[static_cast<size_t>(y) * 1920 + x]; };

    int barPixels = 0, blackBarPixels = 0;
    for (s32 y = 0; y < 1080; y += 7)
        for (s32 x : {0, 100, 239, 1680, 1800, 1919}) {
            ++barPixels;
            blackBarPixels += (at(x, y).color & 0xffffff) == 0;
        }
    EXPECT_EQ(blackBarPixels, barPixels) << "the bars are black";

    // Inside, each window pixel shows the picture pixel the mapping names, give or take the
    // blend of its neighbours at a picture's edges.
    video::ITexture* target = game->picture->target();
    ASSERT_NE(target, nullptr);
    const auto* picture = static_cast<const u32*>(target->lock(video::ETLM_READ_ONLY));
    ASSERT_NE(picture, nullptr);
    const u32 pitch = target->getPitch() / 4;
    const PictureFit fit(driver->getScreenSize());
    int compared = 0, alike = 0;
    for (s32 y = 0; y < 1080; y += 5)
        for (s32 x = 240; x < 1680; x += 5) {
            const core::position2d<s32> p = fit.toPicture(core::position2d<s32>(x, y));
            ++compared;
            alike += difference(at(x, y), video::SColor(picture[p.Y * pitch + p.X])) <= 60;
        }
    const video::SColor topLeft(picture[0]), middle(picture[384 * pitch + 512]);
    target->unlock();
    EXPECT_GE(alike, compared * 97 / 100) << alike << " of " << compared;
    EXPECT_LE(difference(at(240, 0), topLeft), 30) << "the picture starts right after the left bar";
    EXPECT_LE(difference(at(960, 540), middle), 60) << "the picture's middle is the window's";
    EXPECT_NE(at(1679, 1079).color & 0xffffff, 0u) << "the picture ends right before the right bar";
}

TEST_F(ScaledPictureRenderTest, ShotAtAWindowPointHitsWhatStandsAtTheMatchingPicturePoint) {
    game->start();
    for (Target* target : game->targetManager->targets)
        delete target;
    game->targetManager->targets.clear();
    game->drawPlayingFrame();
    scene::ICameraSceneNode* camera = smgr->getActiveCamera();
    auto standingAt = [&](core::position2d<s32> picturePoint) {
        const core::line3df ray = Picture::rayThrough(picturePoint, camera);
        auto* stub = new testsupport::StubTarget(device, &sounds, ray.start + ray.getVector().normalize() * 8.0f);
        game->targetManager->targets.push_back(stub);
        return stub;
    };
    struct Case {
        core::position2d<s32> window;
        core::position2d<s32> picture; // where the click lands
        const char* where;
    };
    const Case cases[] = {
        {{660, 300}, {299, 213}, "inside the picture"},
        {{1500, 900}, {896, 640}, "lower right"},
        {{100, 540}, {0, 384}, "on the left bar: the picture's left edge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_EQ(game->picture->fit().toPicture(c.window), c.picture);
        testsupport::StubTarget* matching = standingAt(c.picture);
        testsupport::StubTarget* unmapped = standingAt(c.window);
        // The pointer has moved on since the click: the click's own position counts.
        device->getCursorControl()->setPosition(1900, 20);
        game->shells = 8;
        ASSERT_TRUE(game->OnEvent(testsupport::mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, c.window.X, c.window.Y)));
        EXPECT_EQ(matching->hits, 1);
        EXPECT_EQ(unmapped->hits, 0);
        matching->sn->setVisible(false);
        matching->dead = true;
        unmapped->dead = true;
    }
}

TEST_F(ScaledPictureRenderTest, CrosshairIsDrawnWhereThePointerIsInThePicture) {
    game->start();
    device->getCursorControl()->setPosition(960, 540); // the window's middle
    game->drawPlayingFrame();
    video::ITexture* target = game->picture->target();
    ASSERT_NE(target, nullptr);
    const auto* picture = static_cast<const u32*>(target->lock(video::ETLM_READ_ONLY));
    ASSERT_NE(picture, nullptr);
    const u32 pitch = target->getPitch() / 4;
    // The crosshair is the only white the room shows.
    auto whiteAround = [&](s32 cx, s32 cy) {
        int white = 0;
        for (s32 y = cy - 12; y <= cy + 12; ++y)
            for (s32 x = cx - 12; x <= cx + 12; ++x) {
                const video::SColor c(picture[y * pitch + x]);
                white += c.getRed() > 230 && c.getGreen() > 230 && c.getBlue() > 230;
            }
        return white;
    };
    const int atMappedPoint = whiteAround(512, 384), atWindowPoint = whiteAround(960, 540);
    target->unlock();
    EXPECT_GT(atMappedPoint, 40);
    EXPECT_EQ(atWindowPoint, 0);
}

TEST_F(ScaledPictureRenderTest, TheGuiIsHandedMouseEventsInPicturePixels) {
    // The title picture sits in the middle of the picture; the window point over the
    // picture's middle lies far outside a 1024x768 layout.
    game->drawMenuFrame();
    ASSERT_NE(game->titleImage, nullptr);
    ASSERT_TRUE(game->titleImage->getAbsolutePosition().isPointInside(core::position2d<s32>(512, 384)));
    ASSERT_FALSE(game->titleImage->getAbsolutePosition().isPointInside(core::position2d<s32>(1500, 900)));
    EXPECT_TRUE(game->OnEvent(testsupport::mouseEvent(EMIE_MOUSE_MOVED, 960, 540)));
    EXPECT_EQ(guienv->getHovered(), game->titleImage);
    EXPECT_TRUE(game->OnEvent(testsupport::mouseEvent(EMIE_MOUSE_MOVED, 1900, 1070)));
    EXPECT_NE(guienv->getHovered(), game->titleImage) << "the bar's corner is the picture's corner";
}

} // namespace

namespace {

// Burning's Video, the software renderer the game falls back to without OpenGL, scales
// through the same render target with the 2D draw.
class SoftwarePictureRenderTest : public testsupport::DeviceTest {
protected:
    SoftwarePictureRenderTest() : DeviceTest(video::EDT_BURNINGSVIDEO) { windowSize = {1920, 1080}; }
    void SetUp() override {
        DeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        device->getTimer()->setSpeed(0.0f);
        device->getTimer()->start();
        testsupport::addLightAndCamera(smgr);
        game = new testsupport::TestGame(device, &sounds);
    }
    void TearDown() override {
        delete game;
        DeviceTest::TearDown();
    }
    sound::RecordingSoundEngine sounds;
    testsupport::TestGame* game = nullptr;
};

TEST_F(SoftwarePictureRenderTest, TitleIsShownCentredBetweenBlackBars) {
    game->drawMenuFrame();
    ASSERT_TRUE(game->picture->scaledFrame());
    video::IImage* shot = driver->createScreenShot();
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->getDimension(), core::dimension2d<u32>(1920, 1080));
    for (s32 y : {0, 540, 1079})
        for (s32 x : {0, 239, 1680, 1919})
            EXPECT_EQ(shot->getPixel(x, y).color & 0xffffff, 0u) << "bar at " << x << "," << y;
    // The picture's top corners are sky, its middle the title picture.
    for (s32 x : {244, 1675})
        EXPECT_LE(difference(shot->getPixel(x, 4), kClear), 30) << "sky at " << x;
    EXPECT_GT(difference(shot->getPixel(960, 540), kClear), 30);
    EXPECT_TRUE(driver->writeImageToFile(shot, "picture_software_1920x1080.png"));
    shot->drop();
}

} // namespace
