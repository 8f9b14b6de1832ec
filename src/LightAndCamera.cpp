#include "LightAndCamera.h"

#include "render/PictureFit.h"
#include "RoomGeometry.h"

using namespace irr;

namespace {
// Far off to the upper right: the lawn is lit to full, the wall gets the ambient part.
const core::vector3df kLightPosition(20, 50, 0);
constexpr f32 kLightRadius = 40.0f;
const video::SColorf kLightColour(0.8f, 0.8f, 0.8f, 1.0f);
const video::SColorf kSpecularColour(0.6f, 0.6f, 0.6f, 1.0f);
} // namespace

scene::ICameraSceneNode* addLightAndCamera(scene::ISceneManager* smgr) {
    scene::ILightSceneNode* light = smgr->addLightSceneNode(nullptr, kLightPosition, kLightColour, kLightRadius, -1);
    light->getLightData().AmbientColor = kLightColour;
    light->getLightData().SpecularColor = kSpecularColour;

    scene::ICameraSceneNode* camera =
        smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100), -1);
    camera->setPosition(room::kEye);
    camera->setTarget(room::kLookAt);
    // The picture's shape, whatever the window's: the engine takes the window's at creation.
    camera->setAspectRatio(static_cast<f32>(PictureFit::kWidth) / static_cast<f32>(PictureFit::kHeight));
    return camera;
}
