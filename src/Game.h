#pragma once
#include "AttributeBarManager.h"
#include "render/Picture.h"
#include "TargetManager.h"
#include "sound/ISoundEngine.h"

#include <irrlicht.h>
#include <string>
#include <vector>

class Desktop;
class GameWindow;
class RoomCache;

// The one object that runs the game: the main loop, the three screens (title, playing,
// game over), input, game play, shooting, the HUD, the splat canvases and the high score.
// It is the device's event receiver.
class Game : public irr::IEventReceiver {
public:
    // The music plays at a quarter of full scale (linear), under the effects.
    static constexpr float kMusicVolume = 0.25f;

    Game(irr::IrrlichtDevice* device, sound::ISoundEngine* soundEngine);
    virtual ~Game();

    bool OnEvent(const irr::SEvent& event) override;

    // The window the player sees, when the game made it (borrowed, outlives the game): the
    // picture is fitted to it, the loop waits on its connection, and the desktop is asked
    // about its focus and keeps its place and the pointer on the picture.
    void playIn(GameWindow* window);

    // The main loop; returns once the device has been closed or a quit signal came.
    void run();
    // One pass of the loop body; true when a frame was processed.
    bool runOnce();
    // Milliseconds until the frame gate opens again; 0 when a frame is due.
    double msUntilNextFrame();

    void showFirstScreen();
    void hideFirstScreen();
    void setMusic(const char* file); // null stops the music and starts nothing
    void stopMusic();

    void initNew();
    void start();
    void restart();

    // Frame phases of play.
    void collectYields();
    void drawMenuFrame();
    void drawPlayingFrame();
    bool gameOverReached() const;
    void endGame();

    // Fires at a pixel of the picture.
    void shoot(const irr::core::position2d<irr::s32>& at);
    void createGunFlash();
    void removeGunFlash();
    void drawCrosshair();

    void createHUD();
    void removeHUD();
    void createGameOverScreen(int previousHighScore, bool newHighScore);

    void initRTTs();
    void bloodSplat(irr::core::vector3df position, irr::video::ITexture* texture);

    int loadScore();
    void saveScore();

    TargetManager* targetManager; // current game's, owned; null on the title screen
    irr::IrrlichtDevice* device;
    irr::scene::ISceneManager* smgr;
    irr::video::IVideoDriver* driver;
    irr::gui::IGUIEnvironment* guienv;
    sound::ISoundEngine* soundEngine; // borrowed
    irr::scene::IAnimatedMeshSceneNode* walls;
    sound::ISound* music;             // one reference held, or null
    bool gameOver;
    irr::u32 gameOverTime;            // timer ms when the game ended
    irr::gui::IGUIStaticText* scoreText;
    irr::s32 score;
    abm::AttributeBarManager* bars;   // owned
    irr::s32 fullness;                // 0..100
    irr::s32 shells;                  // 0..8
    std::vector<irr::gui::IGUIImage*> shellImages;
    irr::gui::IGUIImage* gunFlash;
    std::vector<irr::gui::IGUIElement*> gameOverElements;
    bool playing;
    irr::gui::IGUIImage* titleImage;
    // The splat canvases, shown on the room and painted in place; one reference each held.
    // Null where the driver has no render targets.
    irr::video::ITexture* wallCanvas;
    irr::video::ITexture* floorCanvas;
    Picture* picture;                 // owned: what the player sees, fitted to the window
    RoomCache* roomCache;             // owned: the room drawn once, again only where painted

    // Main-loop state.
    double totalTime;        // play clock, seconds; grows only in playing frames
    double frameSeconds;     // step of the frame being processed, seconds
    int lastFps;             // -1 before the first frame-rate line
    irr::u32 lastFrameTime;  // timer ms after the previous processed frame's work
    bool windowWasActive;    // the window has been active at least once
    // The wait between frames ends when input arrives on the display; false: a blind sleep.
    bool wakeOnInput = true;

    std::string highScoreFile; // "woo.yay" in the working directory

protected:
    // The device's answer, unless it only saw another client's grab; tests replace it,
    // since a window under test has no focus.
    virtual bool windowIsActive() const;

private:
    GameWindow* window_ = nullptr; // borrowed; null: the engine's own window
    Desktop* desktop_ = nullptr;   // owned; made with the window

    void releaseCanvas(irr::video::ITexture*& canvas);
    void paintCanvas(irr::video::ITexture*& canvas, const char* name, const char* picture,
                     irr::u32 material);
    void removeGameOverScreen();
    // A static text in the given box, font and the game's text colour.
    irr::gui::IGUIStaticText* addText(const wchar_t* text, irr::gui::IGUIFont* font,
                                      const irr::core::rect<irr::s32>& box);
    void addCentredLine(const wchar_t* text, const char* fontName, int cx, int cy);
};
