#pragma once
// The room's one light and its fixed camera, as the game sets them up at start.
#include <irrlicht.h>

// Adds both to the scene and gives the camera, which becomes the active one.
irr::scene::ICameraSceneNode* addLightAndCamera(irr::scene::ISceneManager* smgr);
