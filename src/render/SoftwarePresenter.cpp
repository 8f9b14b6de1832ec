#include "SoftwarePresenter.h"

#include "platform/XErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <pixman.h>
#include <sys/ipc.h>
#include <sys/shm.h>

using namespace irr;

namespace {

// The order of a 32-bit word's bytes in our memory, as X names it.
constexpr int kHostOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;

// The engine's OpenGL 2D drawing moves everything 3/8 of a pixel right and down (a nudge in
// its 2D projection): the picture scaled there sits that much off the pixel grid. Scaling
// with the same nudge keeps the look to within a level or two (measured at 1920x1080).
constexpr double kEngine2DNudge = 0.375;

// A segment the server has attached, or none. Marked for removal as soon as both sides
// hold it, so a crash cannot leave it behind.
bool attachSegment(Display* display, XShmSegmentInfo* segment, size_t bytes) {
    segment->shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment->shmid < 0)
        return false;
    segment->shmaddr = static_cast<char*>(shmat(segment->shmid, nullptr, 0));
    segment->readOnly = False;
    bool attached = segment->shmaddr != reinterpret_cast<char*>(-1);
    if (attached) {
        XErrorTrap errors(display); // a remote display refuses our segments
        attached = XShmAttach(display, segment) && errors.allAccepted();
    }
    shmctl(segment->shmid, IPC_RMID, nullptr);
    if (!attached && segment->shmaddr != reinterpret_cast<char*>(-1))
        shmdt(segment->shmaddr);
    return attached;
}

void detachSegment(Display* display, XShmSegmentInfo* segment) {
    XShmDetach(display, segment);
    XSync(display, False); // the server lets go before we do
    shmdt(segment->shmaddr);
}

bool sharedMemoryWorks(Display* display) {
    if (!XShmQueryExtension(display))
        return false;
    XShmSegmentInfo probe = {};
    if (!attachSegment(display, &probe, 4096))
        return false;
    detachSegment(display, &probe);
    return true;
}

} // namespace

SoftwarePresenter::SoftwarePresenter(void* display, unsigned long window) : display_(display), parent_(window) {
    usable_ = display_ && parent_ && sharedMemoryWorks(static_cast<Display*>(display_));
}

SoftwarePresenter::~SoftwarePresenter() {
    releaseImage();
    if (!cover_)
        return;
    Display* display = static_cast<Display*>(display_);
    XFreeGC(display, static_cast<GC>(gc_));
    XDestroyWindow(display, cover_);
    XFlush(display);
}

bool SoftwarePresenter::makeCover(const core::dimension2d<u32>& window) {
    Display* display = static_cast<Display*>(display_);
    if (cover_) {
        if (coverSize_ != window) {
            XResizeWindow(display, cover_, window.Width, window.Height);
            coverSize_ = window;
        }
        return true;
    }
    // The parent's visual and depth, so the images the engine's window takes fit it too.
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = 0; // black in every TrueColor visual
    attributes.border_pixel = 0;
    XErrorTrap errors(display);
    cover_ = XCreateWindow(display, parent_, 0, 0, window.Width, window.Height, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixel | CWBorderPixel, &attributes);
    gc_ = XCreateGC(display, cover_, 0, nullptr);
    if (!errors.allAccepted()) {
        usable_ = false;
        return false;
    }
    coverSize_ = window;
    return true;
}

bool SoftwarePresenter::makeImage(const core::dimension2d<s32>& size) {
    Display* display = static_cast<Display*>(display_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, cover_, &attributes))
        return false;
    auto* segment = new XShmSegmentInfo();
    XImage* image = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                    nullptr, segment, static_cast<unsigned>(size.Width),
                                    static_cast<unsigned>(size.Height));
    // pixman writes xRGB words in the machine's order: the image must hold exactly those.
    const bool xrgb = image && image->bits_per_pixel == 32 && image->red_mask == 0xff0000 &&
                      image->green_mask == 0xff00 && image->blue_mask == 0xff && image->byte_order == kHostOrder;
    if (!xrgb || !attachSegment(display, segment, static_cast<size_t>(image->bytes_per_line) * image->height)) {
        if (image)
            XDestroyImage(image);
        delete segment;
        return false;
    }
    image->data = segment->shmaddr;
    target_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, size.Width, size.Height,
                                       reinterpret_cast<uint32_t*>(image->data), image->bytes_per_line);
    image_ = image;
    segment_ = segment;
    return true;
}

void SoftwarePresenter::releaseImage() {
    if (!image_)
        return;
    Display* display = static_cast<Display*>(display_);
    waitForLastPut();
    pixman_image_unref(target_);
    target_ = nullptr;
    auto* segment = static_cast<XShmSegmentInfo*>(segment_);
    detachSegment(display, segment);
    auto* image = static_cast<XImage*>(image_);
    image->data = nullptr; // the segment's, not malloc's
    XDestroyImage(image);
    delete segment;
    image_ = segment_ = nullptr;
}

void SoftwarePresenter::waitForLastPut() {
    if (!putPending_)
        return;
    // Its reply comes after the server has done the put: the image is ours again.
    XSync(static_cast<Display*>(display_), False);
    putPending_ = false;
}

bool SoftwarePresenter::show(const u32* pixels, int pitch, bool bottomUp, const PictureFit& fit,
                             const core::dimension2d<u32>& window) {
    if (!usable_ || !makeCover(window))
        return false;
    const core::rect<s32>& shown = fit.shown();
    const core::dimension2d<s32> size(shown.getWidth(), shown.getHeight());
    if (size.Width <= 0 || size.Height <= 0)
        return false;
    auto* image = static_cast<XImage*>(image_);
    if (!image || image->width != size.Width || image->height != size.Height) {
        releaseImage();
        if (!makeImage(size))
            return false;
        image = static_cast<XImage*>(image_);
    }
    waitForLastPut();

    // Rows read bottom-up walk the picture backwards from its last row.
    const u32* first = bottomUp ? pixels + static_cast<ptrdiff_t>(PictureFit::kHeight - 1) * (pitch / 4) : pixels;
    pixman_image_t* picture = pixman_image_create_bits(PIXMAN_x8r8g8b8, PictureFit::kWidth, PictureFit::kHeight,
                                                       const_cast<uint32_t*>(first), bottomUp ? -pitch : pitch);
    if (!picture)
        return false;
    // From shown pixels to picture pixels, sampled at pixel centres as the GPU does, edges
    // clamped as its clamp-to-edge, nudged as the engine's 2D drawing is.
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(static_cast<double>(PictureFit::kWidth) / size.Width),
                                pixman_double_to_fixed(static_cast<double>(PictureFit::kHeight) / size.Height));
    scale.matrix[0][2] = pixman_double_to_fixed(-kEngine2DNudge * PictureFit::kWidth / size.Width);
    scale.matrix[1][2] = pixman_double_to_fixed(-kEngine2DNudge * PictureFit::kHeight / size.Height);
    pixman_image_set_transform(picture, &scale);
    pixman_image_set_filter(picture, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(picture, PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, picture, nullptr, target_, 0, 0, 0, 0, 0, 0, size.Width, size.Height);
    pixman_image_unref(picture);

    Display* display = static_cast<Display*>(display_);
    if (!coverMapped_) {
        XMapRaised(display, cover_);
        coverMapped_ = true;
    }
    XShmPutImage(display, cover_, static_cast<GC>(gc_), image, 0, 0, shown.UpperLeftCorner.X,
                 shown.UpperLeftCorner.Y, static_cast<unsigned>(size.Width), static_cast<unsigned>(size.Height),
                 False);
    XFlush(display);
    putPending_ = true;
    return true;
}

void SoftwarePresenter::hide() {
    if (!coverMapped_)
        return;
    XUnmapWindow(static_cast<Display*>(display_), cover_);
    XFlush(static_cast<Display*>(display_));
    coverMapped_ = false;
}
