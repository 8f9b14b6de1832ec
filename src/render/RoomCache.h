#pragma once
#include <irrlicht.h>

#include <vector>

// The room (the walls mesh with its painted canvases) drawn once into a framebuffer of its
// own, colour and depth, and copied into each frame before the rest of the scene is drawn:
// the camera never moves, and the room changes only where a splat lands, so only that part
// is drawn again. Targets behind the wall or under the lawn are hidden by the copied depth
// exactly as by the room drawn afresh. Works on OpenGL with framebuffer blits; elsewhere,
// or if anything fails, the scene is drawn whole as before.
class RoomCache {
public:
    // room: the walls node (borrowed; it outlives the cache).
    RoomCache(irr::scene::ISceneManager* smgr, irr::scene::ISceneNode* room);
    ~RoomCache();
    RoomCache(const RoomCache&) = delete;
    RoomCache& operator=(const RoomCache&) = delete;

    // Draws the scene into the frame bound now (the window or the picture's render target),
    // just cleared to `clear`, as ISceneManager::drawAll would.
    void drawAll(irr::video::SColor clear);

    // The room must be drawn again where this shape lies (world units, a convex polygon on
    // the room: a splat's rectangle), or everywhere.
    void touched(const irr::core::vector3df* corners, std::size_t count);
    void touchedEverywhere() { whole_ = true; }

    // Off: the room is drawn with the scene every frame (tests compare the two).
    bool enabled = true;
    // Whether the last drawAll took the room from the cache.
    bool usedLastFrame() const { return used_; }

private:
    struct Gl; // the framebuffer objects and the GL entry points they need
    enum class Direction { FrameToCache, CacheToFrame };
    bool prepare(irr::video::SColor clear);
    bool update();
    void prepareRoom();
    void clearFrame();
    void copy(Direction direction, const irr::core::rect<irr::s32>& box);
    std::vector<irr::core::rect<irr::s32>> dirtyBoxes() const;
    bool shapeBox(std::size_t begin, std::size_t end, irr::core::rect<irr::s32>& box) const;

    irr::scene::ISceneManager* smgr_;
    irr::video::IVideoDriver* driver_;
    irr::scene::ISceneNode* room_;
    Gl* gl_ = nullptr;  // owned; null until first needed, or where the driver cannot
    bool failed_ = false;
    bool used_ = false;
    bool whole_ = true; // everything is to be drawn again
    irr::video::SColor clear_;
    std::vector<irr::core::vector3df> touched_; // corners of the shapes to draw again
    std::vector<std::size_t> shapeEnds_;        // where each shape's corners end in touched_
    irr::core::matrix4 drawnView_, drawnProjection_;
};
