#include "Game.h"

#include "desktop/Desktop.h"
#include "desktop/GameWindow.h"
#include "platform/HighScoreFile.h"
#include "desktop/InputWait.h"
#include "platform/QuitSignals.h"
#include "render/RoomCache.h"
#include "RoomGeometry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace irr;

namespace {

constexpr double kFramePeriodMs = 1000.0 / 60.0;  // 16.666666666666668
// The timer counts whole milliseconds: the loop waits to within this much of the gate,
// then naps in short steps so that the frame starts on the same tick as before.
constexpr double kCoarseSleepMarginMs = 1.0;
constexpr double kNapMs = 0.1;
constexpr u32 kRestartDelayMs = 3000;             // game-over screen ignores input this long
const video::SColor kClearColour(0, 180, 197, 255);
constexpr int kShellsPerGame = 8;
constexpr int kShellCap = 8;
constexpr s32 kCanvasSize = room::kCanvasSize;
// What each canvas spans, world units; the painting works in double precision.
constexpr double kWallWidth = room::kWallRight - room::kWallLeft;
constexpr double kFloorWidth = room::kFloorRight - room::kFloorLeft;
constexpr double kFloorDepth = room::kFloorNear - room::kFloorFar;

const video::SColor kTextColour(255, 255, 100, 100);
const video::SColor kOpaqueWhite(255, 255, 255, 255);
const wchar_t* const kAdjectives[] = {L"Beautiful", L"Delightful", L"Shiny", L"Marvellous",
                                      L"Delectable"};
constexpr int kAdjectiveCount = 5;

// Materials of the room mesh.
constexpr u32 kWallMaterial = 0;
constexpr u32 kFloorMaterial = 1;

// Sizes in signed pixels, for screen arithmetic; a missing texture or font measures 0 by 0.
core::dimension2d<s32> pixels(const core::dimension2d<u32>& size) {
    return core::dimension2d<s32>(static_cast<s32>(size.Width), static_cast<s32>(size.Height));
}
core::dimension2d<s32> originalSize(video::ITexture* texture) {
    return texture ? pixels(texture->getOriginalSize()) : core::dimension2d<s32>(0, 0);
}
core::dimension2d<s32> textSize(gui::IGUIFont* font, const wchar_t* text) {
    return font ? pixels(font->getDimension(text)) : core::dimension2d<s32>(0, 0);
}

// A splat changes its texels and, through the filter, the texels' neighbours on the picture.
constexpr double kTouchMarginTexels = 2.0;

// The point of the room that a canvas pixel position (x right, y down) shows: the inverse
// of where a splat is painted.
core::vector3df onCanvas(bool wall, double x, double y) {
    if (wall)
        return core::vector3df(static_cast<f32>((x - kCanvasSize / 2) * kWallWidth / kCanvasSize),
                               static_cast<f32>((kCanvasSize - y) * room::kWallTop / kCanvasSize), 0.0f);
    return core::vector3df(static_cast<f32>(room::kFloorLeft + (kCanvasSize - x) * kFloorWidth / kCanvasSize),
                           room::kFloorY,
                           static_cast<f32>(room::kFloorFar + (kCanvasSize - y) * kFloorDepth / kCanvasSize));
}

} // namespace

Game::Game(IrrlichtDevice* device, sound::ISoundEngine* soundEngine)
    : targetManager(nullptr), device(device), smgr(device->getSceneManager()),
      driver(device->getVideoDriver()), guienv(device->getGUIEnvironment()),
      soundEngine(soundEngine), walls(nullptr), music(nullptr), gameOver(false), gameOverTime(0),
      scoreText(nullptr), score(0), bars(nullptr), fullness(0), shells(0), gunFlash(nullptr),
      playing(false), titleImage(nullptr), wallCanvas(nullptr), floorCanvas(nullptr),
      picture(new Picture(device)), roomCache(nullptr),
      totalTime(0.0), frameSeconds(0.0),
      lastFps(-1), lastFrameTime(device->getTimer()->getTime()), windowWasActive(false),
      highScoreFile("woo.yay") {
    walls = smgr->addAnimatedMeshSceneNode(smgr->getMesh("walls.b3d"), nullptr, -1,
                                           core::vector3df(0, 0, 0), core::vector3df(0, 0, 0),
                                           core::vector3df(1, 1, 1), false);
    if (walls)
        walls->setRotation(core::vector3df(-90, 0, 0));
    roomCache = new RoomCache(smgr, walls);

    initRTTs();

    if (walls) {
        walls->setMaterialTexture(1, driver->getTexture("wall3.jpg"));
        walls->setMaterialType(video::EMT_DETAIL_MAP);
    }

    showFirstScreen();
    bars = new abm::AttributeBarManager(device);
    device->setEventReceiver(this);
}

Game::~Game() {
    if (device->getEventReceiver() == this)
        device->setEventReceiver(nullptr);
    delete targetManager;
    delete bars;
    // The handle holds a reference of ours; give it back before the sound engine goes.
    stopMusic();
    releaseCanvas(wallCanvas);
    releaseCanvas(floorCanvas);
    delete roomCache;
    delete picture;
    delete desktop_;
}

void Game::playIn(GameWindow* window) {
    window_ = window;
    delete desktop_;
    desktop_ = new Desktop(window);
    picture->fitTo(window);
}

bool Game::windowIsActive() const {
    if (device->isWindowActive())
        return true;
    // The engine also turns inactive when another client grabs the keyboard (a volume key,
    // a screenshot key, a window switcher just opened) though the focus stays ours. Asked
    // again on every pass while the engine says so, so a switch that ends elsewhere counts.
    return desktop_ && !device->isWindowMinimized() && desktop_->focusHeld();
}

// ---------------------------------------------------------------------------
// Screens and music

void Game::showFirstScreen() {
    playing = false;
    delete targetManager; // its targets leave the scene
    targetManager = nullptr;
    stopMusic();
    removeGameOverScreen();
    // A shot fired just before Escape has had no frame to take its flash away.
    removeGunFlash();

    const core::dimension2d<s32> screen = pixels(PictureFit::pictureSize());
    video::ITexture* intro = driver->getTexture("media/intro.png");
    const core::dimension2d<s32> size = originalSize(intro);
    titleImage = guienv->addImage(intro, core::position2d<s32>(screen.Width / 2 - size.Width / 2,
                                                               screen.Height / 2 - size.Height / 2));
}

void Game::hideFirstScreen() {
    playing = true;
    if (titleImage) {
        titleImage->remove();
        titleImage = nullptr;
    }
}

void Game::setMusic(const char* file) {
    stopMusic();
    if (!file)
        return;
    music = soundEngine->play2D(file, true, false, true, sound::ESM_NO_STREAMING, false);
    if (music)
        music->setVolume(kMusicVolume);
}

void Game::stopMusic() {
    if (!music)
        return;
    music->stop();
    music->drop();
    music = nullptr;
}

// ---------------------------------------------------------------------------
// Main loop

void Game::run() {
    totalTime = 0.0;
    lastFps = -1;
    lastFrameTime = device->getTimer()->getTime();
    InputWait wait(device, wakeOnInput, window_ ? window_->display() : nullptr);
    while (device->run()) {
        if (QuitSignals::requested()) {
            device->closeDevice(); // as if the window had been closed
            break;
        }
        runOnce();
        // Wait between frames instead of spinning on run(); input that arrives meanwhile
        // ends the wait, and the next pass hands it to OnEvent at once.
        const double left = msUntilNextFrame();
        if (left > 0.0)
            wait.upTo(left > kCoarseSleepMarginMs + kNapMs ? left - kCoarseSleepMarginMs : kNapMs);
    }
}

double Game::msUntilNextFrame() {
    // The engine's clock stands still between passes of device->run(), which moves it on;
    // read it now, after the frame just drawn, or a slow frame would still be waited for.
    ITimer* timer = device->getTimer();
    timer->tick();
    const u32 sinceLastFrame = timer->getTime() - lastFrameTime; // survives the wrap
    const double left = kFramePeriodMs - static_cast<double>(sinceLastFrame);
    return left > 0.0 ? left : 0.0;
}

bool Game::runOnce() {
    ITimer* timer = device->getTimer();

    // A new X11 window turns active only some time after it appears, or, under some window
    // managers, not before the player clicks it: draw meanwhile, and end the program only
    // when the window stops being active after it has been.
    if (windowIsActive()) {
        windowWasActive = true;
    } else if (windowWasActive) {
        if (desktop_)
            desktop_->letGo();
        device->closeDevice();
        if (!timer->isStopped())
            timer->stop();
        return false;
    }
    if (timer->isStopped())
        timer->start();

    bool processed = false;
    const u32 sinceLastFrame = timer->getTime() - lastFrameTime; // unsigned: survives the wrap
    if (static_cast<double>(sinceLastFrame) >= kFramePeriodMs) {
        processed = true;
        // A window still to be placed stays black: a picture for its size now would stay
        // on after it is placed, until the next frame.
        if (desktop_ && !desktop_->frame(windowWasActive, picture->fit().shown())) {
            lastFrameTime = timer->getTime();
            return false;
        }
        frameSeconds = static_cast<u32>(timer->getTime() - lastFrameTime) / 1000.0;

        if (gameOver || !playing)
            drawMenuFrame();
        else
            collectYields();
        if (playing && targetManager)
            targetManager->update(totalTime, frameSeconds);
        if (playing && !gameOver) {
            drawPlayingFrame();
            if (gameOverReached())
                endGame();
        }
        lastFrameTime = timer->getTime();
    }

    const int fps = driver->getFPS();
    if (fps != lastFps) {
        std::printf("FPS: %i\n", fps);
        lastFps = fps;
    }
    return processed;
}

// ---------------------------------------------------------------------------
// Input

bool Game::OnEvent(const SEvent& event) {
    const bool restartReady = device->getTimer()->getTime() - gameOverTime > kRestartDelayMs;

    if (event.EventType == EET_KEY_INPUT_EVENT) {
        if (!event.KeyInput.PressedDown)
            return false;
        if (event.KeyInput.Key == KEY_ESCAPE) {
            if (playing) {
                removeHUD();
                // A game abandoned for the title screen leaves no bar behind.
                bars->clear();
                showFirstScreen();
            } else {
                device->closeDevice();
            }
            return true;
        }
        if (playing) {
            if (gameOver && restartReady) {
                restart();
                return true;
            }
            return false;
        }
        start();
        return true;
    }

    if (event.EventType == EET_MOUSE_INPUT_EVENT) {
        const SEvent inPicture = picture->mouseInPicture(event);
        if (inPicture.MouseInput.Event == EMIE_LMOUSE_PRESSED_DOWN) {
            if (!playing)
                start();
            else if (!gameOver)
                shoot(core::position2d<s32>(inPicture.MouseInput.X, inPicture.MouseInput.Y));
            else if (restartReady)
                restart();
            return true;
        }
        if (picture->fit().direct())
            return false; // the engine hands it on as it is
        // The GUI lays out in picture pixels: it gets the moved copy, never the window's.
        guienv->postEventFromUser(inPicture);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Game play

void Game::initNew() {
    targetManager = new TargetManager(device, soundEngine);
    scoreText = nullptr;
    score = 0;
    shells = kShellsPerGame;
    removeGunFlash();
    gameOver = false;
    setMusic("sfx/funtime.ogg");
    fullness = 0;
    bars->add(driver->getTexture("bar.png"), &fullness);
    initRTTs();
}

void Game::start() {
    hideFirstScreen();
    initNew();
}

void Game::restart() {
    delete targetManager;
    targetManager = nullptr;
    removeGameOverScreen();
    initNew();
}

void Game::collectYields() {
    score += targetManager->getScoreIncrements();

    fullness += targetManager->takeFullnessIncreases();
    if (fullness > 100)
        fullness = 100;
    if (fullness < 0)
        fullness = 0;

    const int gained = targetManager->takeShellsGained();
    if (gained > 0) {
        shells += gained;
        if (shells > kShellCap - 1) {
            shells = kShellCap;
            sound::playOnce(soundEngine, "sfx/chaching.wav");
        } else {
            sound::playOnce(soundEngine, "sfx/shells.wav");
        }
    }

    removeHUD();
    createHUD();
    totalTime += frameSeconds;
}

void Game::drawMenuFrame() {
    picture->beginScene(kClearColour);
    roomCache->drawAll(kClearColour);
    picture->drawGUI();
    picture->endScene();
}

void Game::drawPlayingFrame() {
    picture->beginScene(kClearColour);

    for (const Splatter& splat : targetManager->getNewSplatters())
        bloodSplat(splat.position, splat.texture);
    picture->drawOnPicture(kClearColour);

    roomCache->drawAll(kClearColour);
    picture->drawGUI();
    bars->render(frameSeconds);
    drawCrosshair();
    picture->endScene();

    removeGunFlash();
}

bool Game::gameOverReached() const { return fullness > 99 && bars->notChanging(0); }

void Game::endGame() {
    gameOver = true;
    gameOverTime = device->getTimer()->getTime();
    removeHUD();
    stopMusic();
    bars->clear();

    const int previousHighScore = loadScore();
    const bool newHighScore = score > previousHighScore;
    if (newHighScore)
        saveScore();
    createGameOverScreen(previousHighScore, newHighScore);
}

// ---------------------------------------------------------------------------
// Shooting

void Game::shoot(const core::position2d<s32>& at) {
    if (shells <= 0) {
        sound::playOnce(soundEngine, "sfx/shotgunempty.wav");
        return;
    }
    createGunFlash();
    sound::playOnce(soundEngine, "sfx/shotgun2.wav");

    // Where the click was, not where the pointer has gone since.
    scene::ICameraSceneNode* camera = smgr->getActiveCamera();
    if (targetManager && camera)
        targetManager->shootTargets(Picture::rayThrough(at, camera));

    shells -= 1;
    if (shells < 0)
        shells = 0;
}

void Game::createGunFlash() {
    removeGunFlash();
    video::ITexture* bang = driver->getTexture("bang.tga");
    const core::dimension2d<s32> size = originalSize(bang);
    const core::dimension2d<s32> screen = pixels(PictureFit::pictureSize());
    gunFlash = guienv->addImage(bang, core::position2d<s32>(screen.Width / 2 - size.Width / 2,
                                                            screen.Height - size.Height));
}

void Game::removeGunFlash() {
    if (!gunFlash)
        return;
    gunFlash->remove();
    gunFlash = nullptr;
}

void Game::drawCrosshair() {
    video::ITexture* crosshair = driver->getTexture("crosshair.tga");
    if (!crosshair)
        return;
    const core::dimension2d<s32> size = pixels(crosshair->getSize());
    const core::position2d<s32> mouse = picture->fit().toPicture(device->getCursorControl()->getPosition());
    driver->draw2DImage(crosshair, core::position2d<s32>(mouse.X - size.Width / 2, mouse.Y - size.Height / 2),
                        core::rect<s32>(0, 0, size.Width, size.Height), nullptr, kOpaqueWhite, true);
}

// ---------------------------------------------------------------------------
// HUD and game-over screen

void Game::createHUD() {
    core::stringw text = L"SCORE ";
    text += score;
    gui::IGUIFont* font = guienv->getFont("scorefont.xml");
    const core::dimension2d<s32> size = textSize(font, text.c_str());
    scoreText = addText(text.c_str(), font, core::rect<s32>(40, 20, 40 + size.Width, 20 + size.Height));

    // Icon 0 is the rightmost: the loaded shells fill the row from the right.
    const core::dimension2d<s32> screen = pixels(PictureFit::pictureSize());
    video::ITexture* loaded = driver->getTexture("shell.png");
    video::ITexture* empty = driver->getTexture("shell2.png");
    const core::dimension2d<s32> icon = originalSize(loaded);
    s32 x = screen.Width - 20;
    const s32 y = screen.Height - icon.Height - 20;
    for (int i = 0; i < kShellCap; ++i) {
        x -= icon.Width;
        shellImages.push_back(guienv->addImage(i < shells ? loaded : empty, core::position2d<s32>(x, y)));
    }
}

void Game::removeHUD() {
    for (gui::IGUIImage* image : shellImages)
        image->remove();
    shellImages.clear();
    if (scoreText) {
        scoreText->remove();
        scoreText = nullptr;
    }
}

gui::IGUIStaticText* Game::addText(const wchar_t* text, gui::IGUIFont* font, const core::rect<s32>& box) {
    gui::IGUIStaticText* label = guienv->addStaticText(text, box, false, false, nullptr, -1, false);
    label->setOverrideFont(font);
    label->setOverrideColor(kTextColour);
    return label;
}

void Game::addCentredLine(const wchar_t* text, const char* fontName, int cx, int cy) {
    gui::IGUIFont* font = guienv->getFont(fontName);
    const core::dimension2d<s32> half = textSize(font, text) / 2;
    gameOverElements.push_back(addText(
        text, font, core::rect<s32>(cx - half.Width, cy - half.Height, cx + half.Width, cy + half.Height)));
}

void Game::createGameOverScreen(int previousHighScore, bool newHighScore) {
    const core::dimension2d<s32> screen = pixels(PictureFit::pictureSize());
    const s32 cx = screen.Width / 2;
    const s32 cy = screen.Height / 2 - 50;

    video::ITexture* splash = driver->getTexture("splatscreen.png");
    const core::dimension2d<s32> size = originalSize(splash);
    gameOverElements.push_back(
        guienv->addImage(splash, core::position2d<s32>(cx - size.Width / 2, cy - size.Height / 2 + 30)));

    addCentredLine(newHighScore ? L"New High Score!!" : L"Game Over!! You scored", "scorefont.xml",
                   cx, cy - 70);

    core::stringw scoreLine;
    scoreLine += score;
    addCentredLine(scoreLine.c_str(), "scorefont.xml", cx, cy);

    core::stringw praise = kAdjectives[std::rand() % kAdjectiveCount];
    praise += L" points";
    addCentredLine(praise.c_str(), "scorefont.xml", cx, cy + 70);

    core::stringw verdict = newHighScore ? L"you beat the previous score of "
                                         : L"but you didn't beat the high score of ";
    verdict += previousHighScore;
    verdict += L" ";
    verdict += kAdjectives[std::rand() % kAdjectiveCount];
    verdict += newHighScore ? L" points :)" : L" points :(";
    addCentredLine(verdict.c_str(), "smallfont.xml", cx, cy + 140);
}

void Game::removeGameOverScreen() {
    for (gui::IGUIElement* element : gameOverElements)
        element->remove();
    gameOverElements.clear();
}

// ---------------------------------------------------------------------------
// Splat canvases

void Game::releaseCanvas(video::ITexture*& canvas) {
    if (!canvas)
        return;
    // The driver's texture cache holds a reference of its own: give it back too, or every
    // new game would leave four 512x512 textures behind.
    driver->removeTexture(canvas);
    canvas->drop();
    canvas = nullptr;
}

void Game::paintCanvas(video::ITexture*& canvas, const char* name, const char* picture, u32 material) {
    releaseCanvas(canvas);
    const core::dimension2d<u32> size(kCanvasSize, kCanvasSize);
    canvas = driver->addRenderTargetTexture(size, name, video::ECF_A8R8G8B8);
    if (canvas)
        canvas->grab();

    if (canvas) {
        driver->setRenderTarget(canvas, true, true, video::SColor(0, 0, 0, 0));
        video::ITexture* image = driver->getTexture(picture);
        if (image)
            driver->draw2DImage(image, core::position2d<s32>(0, 0));
        driver->setRenderTarget(nullptr, true, true, video::SColor(0, 0, 0, 0));
    }
    if (walls && material < walls->getMaterialCount())
        walls->getMaterial(material).setTexture(0, canvas);
}

void Game::initRTTs() {
    paintCanvas(wallCanvas, "wallCanvas", "wall.jpg", kWallMaterial);
    paintCanvas(floorCanvas, "floorCanvas", "grass.jpg", kFloorMaterial);
    roomCache->touchedEverywhere();
}

void Game::bloodSplat(core::vector3df position, video::ITexture* texture) {
    if (!texture)
        return;
    const core::dimension2d<s32> size = originalSize(texture);
    const s32 w = size.Width, h = size.Height;
    const double X = position.X, Y = position.Y, Z = position.Z;

    const bool onWall = position.Y > 0.001f;
    // Top-left corner in canvas pixels, whole numbers towards zero.
    double left, top;
    if (onWall) {
        // The wall is centred on x = 0.
        left = std::trunc(X * kCanvasSize / kWallWidth) - w / 2 + kCanvasSize / 2;
        top = kCanvasSize - std::trunc(Y * kCanvasSize / room::kWallTop) - h / 2;
    } else {
        left = kCanvasSize - std::trunc((X - room::kFloorLeft) * kCanvasSize / kFloorWidth) - w / 2;
        top = kCanvasSize - std::trunc((Z - room::kFloorFar) * kCanvasSize / kFloorDepth) - h / 2;
    }
    // A splat wholly off the canvas would change no pixel: skip it. Bodies blown away by a
    // high shot leave such stains every frame, far outside the room.
    if (left >= kCanvasSize || top >= kCanvasSize || left + w <= 0 || top + h <= 0)
        return;
    const s32 x = static_cast<s32>(left), y = static_cast<s32>(top);

    // Painted straight into the canvas on show: a render target keeps its pixels when it is
    // bound again without clearing, so only the splat's own rectangle is touched.
    video::ITexture* canvas = onWall ? wallCanvas : floorCanvas;
    if (!canvas)
        return;
    driver->setRenderTarget(canvas, false, false, video::SColor(0, 0, 0, 0));
    driver->draw2DImage(texture, core::rect<s32>(x, y, x + w, y + h), core::rect<s32>(0, 0, w, h),
                        nullptr, nullptr, true);

    // Where the room shows those texels, and those beside them that the filter mixes in.
    const double l = x - kTouchMarginTexels, t = y - kTouchMarginTexels;
    const double r = x + w + kTouchMarginTexels, b = y + h + kTouchMarginTexels;
    const core::vector3df corners[] = {onCanvas(onWall, l, t), onCanvas(onWall, r, t), onCanvas(onWall, r, b),
                                       onCanvas(onWall, l, b)};
    roomCache->touched(corners, 4);
}

// ---------------------------------------------------------------------------
// High-score file

int Game::loadScore() { return HighScoreFile(highScoreFile).load(); }

void Game::saveScore() {
    std::string reason;
    const HighScoreFile::Saved saved = HighScoreFile(highScoreFile).save(score, &reason);
    if (saved == HighScoreFile::Saved::Replaced || saved == HighScoreFile::Saved::InPlace)
        return;
    std::printf("Warning: error saving high score.\n");
    // The why goes with the other problems, for the player to act on.
    std::fprintf(stderr, "Gorvane: the high score %d was not saved in %s: %s; the old one stays.\n", score,
                 highScoreFile.c_str(), reason.c_str());
}
