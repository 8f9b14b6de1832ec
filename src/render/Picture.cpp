#include "Picture.h"

#include "SoftwarePresenter.h"

#include <GL/gl.h>

using namespace irr;

namespace {

const video::SColor kBars(255, 0, 0, 0);
const core::rect<s32> kWholePicture(0, 0, PictureFit::kWidth, PictureFit::kHeight);

} // namespace

Picture::Picture(IrrlichtDevice* device)
    : device_(device), driver_(device->getVideoDriver()), frameFit_(PictureFit::pictureSize()) {
    renderer_.driver = driver_->getDriverType();
    if (renderer_.driver != video::EDT_OPENGL)
        return;
    // The engine's context is current from the device's creation on.
    if (const GLubyte* renderer = glGetString(GL_RENDERER))
        renderer_.glRenderer = reinterpret_cast<const char*>(renderer);
    const video::SExposedVideoData& data = driver_->getExposedVideoData();
    display_ = data.OpenGLLinux.X11Display;
    xWindow_ = data.OpenGLLinux.X11Window;
}

Picture::~Picture() {
    delete presenter_;
    if (!target_)
        return;
    // The driver's texture cache holds a reference of its own.
    driver_->removeTexture(target_);
    target_->drop();
}

core::dimension2d<u32> Picture::windowSize() const {
    return window_ ? windowSize_ : driver_->getScreenSize();
}

PictureFit Picture::fitIn(const core::dimension2d<u32>& window) const {
    if (targetFailed_ || !driver_->queryFeature(video::EVDF_RENDER_TO_TARGET))
        return PictureFit(PictureFit::pictureSize());
    return PictureFit(window);
}

PictureFit Picture::fit() const { return fitIn(windowSize()); }

bool Picture::makeTarget() {
    if (target_)
        return true;
    target_ = driver_->addRenderTargetTexture(PictureFit::pictureSize(), "picture", video::ECF_A8R8G8B8);
    if (!target_) {
        targetFailed_ = true; // drawn unscaled in the window's corner from now on
        return false;
    }
    target_->grab();
    return true;
}

void Picture::fitTo(const GameWindow* window) {
    window_ = window;
    windowSize_ = window->size();
    display_ = window->display();
    xWindow_ = window->window();
}

PicturePath::Route Picture::chooseRoute() {
    // Asking the display costs round trips: only once, and only where it could matter.
    if (!presenterTried_ && sharedMemory && display_ && !frameFit_.direct() &&
        PicturePath::drawnInSoftware(renderer_.driver, renderer_.glRenderer)) {
        presenterTried_ = true;
        presenter_ = new SoftwarePresenter(display_, xWindow_);
    }
    renderer_.window = frameFit_.direct() ? PictureFit::pictureSize() : frameWindow_;
    renderer_.sharedMemory = sharedMemory && presenter_ && presenter_->usable();
    return PicturePath::choose(renderer_);
}

void Picture::beginScene(video::SColor clear) {
    if (window_)
        windowSize_ = window_->size();
    frameWindow_ = windowSize();
    frameFit_ = fitIn(frameWindow_);
    route_ = chooseRoute();
    scaledFrame_ = !frameFit_.direct() && makeTarget();
    if (!scaledFrame_) {
        driver_->beginScene(true, true, clear);
        return;
    }
    // The window is cleared to black when the picture is shown.
    driver_->beginScene(false, false);
    drawOnPicture(clear);
}

void Picture::drawOnPicture(video::SColor clear) {
    driver_->setRenderTarget(scaledFrame_ ? target_ : nullptr, true, true, clear);
}

void Picture::drawGUI() {
    gui::IGUIEnvironment* guienv = device_->getGUIEnvironment();
    if (!scaledFrame_) {
        guienv->drawAll();
        return;
    }
    // drawAll() would stretch the GUI's root over the window: keep it the picture's size.
    gui::IGUIElement* root = guienv->getRootGUIElement();
    if (root->getAbsolutePosition() != kWholePicture)
        root->setRelativePosition(kWholePicture);
    root->draw();
    root->OnPostRender(device_->getTimer()->getTime());
}

void Picture::endScene() {
    const bool shared = scaledFrame_ && route_ == PicturePath::Route::SharedMemory && presentShared();
    if (presenter_ && !shared)
        presenter_->hide(); // the engine's window shows what it draws
    if (shared)
        driver_->setRenderTarget(nullptr, false, false); // nothing of the window is drawn
    else if (scaledFrame_)
        present();
    driver_->endScene();
}

bool Picture::presentShared() {
    const core::dimension2d<u32>& window = frameWindow_;
    presenter_->scaler = serverScales ? SoftwarePresenter::Scaler::Server : SoftwarePresenter::Scaler::Game;
    if (driver_->getDriverType() == video::EDT_OPENGL) {
        // The picture's render target is still bound. Read as xRGB words in the host's byte
        // order (bytes B, G, R, A on little-endian machines), bottom row first.
        readBack_.resize(static_cast<size_t>(PictureFit::kWidth) * PictureFit::kHeight);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, PictureFit::kWidth, PictureFit::kHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     readBack_.data());
        return presenter_->show(readBack_.data(), PictureFit::kWidth * 4, true, frameFit_, window);
    }
    // The software renderers draw into the texture's own pixels.
    if (target_->getColorFormat() != video::ECF_A8R8G8B8 || target_->getSize() != PictureFit::pictureSize())
        return false;
    const auto* pixels = static_cast<const u32*>(target_->lock(video::ETLM_READ_ONLY));
    if (!pixels)
        return false;
    const bool shown = presenter_->show(pixels, static_cast<int>(target_->getPitch()), false, frameFit_, window);
    target_->unlock();
    return shown;
}

void Picture::present() {
    driver_->setRenderTarget(nullptr, true, true, kBars);
    const core::rect<s32>& shown = frameFit_.shown();
    // The 2D draw of a textured quad; the picture's own alpha is meaningless here. Filtered
    // samples at its edges must not wrap round to the opposite edge.
    video::SMaterialLayer& layer = driver_->getMaterial2D().TextureLayer[0];
    layer.BilinearFilter = scaling == Scaling::Bilinear;
    layer.TextureWrapU = layer.TextureWrapV = video::ETC_CLAMP_TO_EDGE;
    driver_->enableMaterial2D(true);
    driver_->draw2DImage(target_, shown, kWholePicture, nullptr, nullptr, false);
    driver_->enableMaterial2D(false);
}

SEvent Picture::mouseInPicture(const SEvent& event) const {
    SEvent moved = event;
    const core::position2d<s32> at = fit().toPicture(core::position2d<s32>(event.MouseInput.X, event.MouseInput.Y));
    moved.MouseInput.X = at.X;
    moved.MouseInput.Y = at.Y;
    return moved;
}

core::line3df Picture::rayThrough(const core::position2d<s32>& at, const scene::ICameraSceneNode* camera) {
    // The engine's own pick ray, with the picture's size where it would read the viewport's.
    const scene::SViewFrustum* frustum = camera->getViewFrustum();
    const core::vector3df farLeftUp = frustum->getFarLeftUp();
    const core::vector3df leftToRight = frustum->getFarRightUp() - farLeftUp;
    const core::vector3df upToDown = frustum->getFarLeftDown() - farLeftUp;
    const f32 dx = at.X / static_cast<f32>(PictureFit::kWidth);
    const f32 dy = at.Y / static_cast<f32>(PictureFit::kHeight);
    core::line3df ray;
    ray.start = camera->isOrthogonal()
                    ? frustum->cameraPosition + (leftToRight * (dx - 0.5f)) + (upToDown * (dy - 0.5f))
                    : frustum->cameraPosition;
    ray.end = farLeftUp + (leftToRight * dx) + (upToDown * dy);
    return ray;
}
