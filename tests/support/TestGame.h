#pragma once
// A Game whose window activity the test decides, and a target whose yields the test sets.
#include "Game.h"
#include "Target.h"
#include "TestDevices.h"
#include "RecordingSoundEngine.h"

#include <cstdio>
#include <irrlicht.h>
#include <string>
#include <unistd.h>

namespace testsupport {

class TestGame : public Game {
public:
    using Game::Game;
    bool active = true;

protected:
    bool windowIsActive() const override { return active; }
};

// A target that stands still at a given point and yields what the test puts in it.
class StubTarget : public Target {
public:
    StubTarget(irr::IrrlichtDevice* device, sound::ISoundEngine* soundEngine,
               irr::core::vector3df position = irr::core::vector3df(0, 3, 2))
        : Target(device, soundEngine) {
        sn = smgr->addEmptySceneNode(nullptr, -1);
        sn->setPosition(position);
    }
    void hitScore() override { score += 10; }
    void hitEffects(irr::core::line3df) override { ++hits; }
    int hits = 0;
};

// A game on an OpenGL window with the room's light and camera, the recording sound engine,
// a high-score file of its own and a stopped clock that the test moves with setTime().
class GLGameTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        // The loop starts a stopped timer; at speed 0 it still stands until the test moves it.
        device->getTimer()->setSpeed(0.0f);
        device->getTimer()->start();
        testsupport::addLightAndCamera(smgr);
        game = new TestGame(device, &sounds);
        game->highScoreFile = "/tmp/gorvane-test-" + std::to_string(getpid()) + ".yay";
        std::remove(game->highScoreFile.c_str());
    }

    void TearDown() override {
        if (game)
            std::remove(game->highScoreFile.c_str());
        delete game;
        game = nullptr;
        GLDeviceTest::TearDown();
    }

    // A pixel of a render target, read back from the GPU; rows run top-down.
    static irr::video::SColor texturePixel(irr::video::ITexture* texture, irr::s32 x, irr::s32 y) {
        const auto* pixels = static_cast<const irr::u32*>(texture->lock(irr::video::ETLM_READ_ONLY));
        const irr::video::SColor colour(pixels[y * (texture->getPitch() / 4) + x]);
        texture->unlock();
        return colour;
    }

    sound::RecordingSoundEngine sounds;
    TestGame* game = nullptr;
};

// Events as the device delivers them.
inline irr::SEvent keyEvent(irr::EKEY_CODE key, bool pressedDown) {
    irr::SEvent event;
    event.EventType = irr::EET_KEY_INPUT_EVENT;
    event.KeyInput.Key = key;
    event.KeyInput.PressedDown = pressedDown;
    event.KeyInput.Char = 0;
    event.KeyInput.Shift = false;
    event.KeyInput.Control = false;
    return event;
}

inline irr::SEvent mouseEvent(irr::EMOUSE_INPUT_EVENT kind, int x = 512, int y = 384) {
    irr::SEvent event;
    event.EventType = irr::EET_MOUSE_INPUT_EVENT;
    event.MouseInput.Event = kind;
    event.MouseInput.X = x;
    event.MouseInput.Y = y;
    event.MouseInput.Wheel = 0;
    event.MouseInput.ButtonStates = 0;
    event.MouseInput.Shift = false;
    event.MouseInput.Control = false;
    return event;
}

} // namespace testsupport
