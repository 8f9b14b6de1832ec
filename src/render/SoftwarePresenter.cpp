/*
 * Puts each finished picture into a shared-memory image and has it scaled into a child window laid
 * over the engine's. The constructor only probes what the display can do; the first show() creates
 * the cover and the image, and later calls reuse them while the sizes and the scaling side stay
 * the same. Each show() waits for the previous put, writes the image, queues the requests and
 * returns without waiting for the server. The segment is thus shared by two processes, and
 * putPending_ records that the server may still be reading it. The display connection must stay
 * open until the destructor has run.
 */
#include "SoftwarePresenter.h"

#include "desktop/XErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <pixman.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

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
    // shmat reports failure with the address -1, not null, hence the comparisons below.
    segment->shmaddr = static_cast<char*>(shmat(segment->shmid, nullptr, 0));
    segment->readOnly = False;
    bool attached = segment->shmaddr != reinterpret_cast<char*>(-1);
    if (attached) {
        // XShmAttach only queues a request, so its return value says nothing about the server's
        // answer; a refusal comes back as an X error, which the trap is asked about.
        XErrorTrap errors(display); // a remote display refuses our segments
        attached = XShmAttach(display, segment) && errors.allAccepted();
    }
    // Runs on failure too. The kernel keeps a marked segment until its last detach, so after
    // success it lives as long as the two attachments do, and after failure it goes with the shmdt
    // below.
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

// RENDER 0.10 brought the pad repeat; transforms and the bilinear filter came before.
bool renderScales(Display* display) {
    int event = 0, error = 0, major = 0, minor = 0;
    // Version 0.9 fails, while 0.10, 0.11 and 1.0 pass: the minor number counts only while the
    // major is 0.
    return XRenderQueryExtension(display, &event, &error) && XRenderQueryVersion(display, &major, &minor) &&
           (major > 0 || minor >= 10);
}

// From shown pixels to picture pixels, sampled at pixel centres as the GPU does, nudged as
// the engine's 2D drawing is.
pixman_transform_t shownToPicture(const core::dimension2d<s32>& shown) {
    // The matrix maps destination to source, so enlarging gives factors below 1. For a shown size
    // of 1440x1080 both are 1024/1440 = 0.711 and the offset is -0.375 * 0.711 = -0.267: the
    // centre of the first shown pixel, 0.5, samples the picture at 0.356 - 0.267 = 0.089. The size
    // must not be zero; show() turns such a size away first.
    const double sx = static_cast<double>(PictureFit::kWidth) / shown.Width;
    const double sy = static_cast<double>(PictureFit::kHeight) / shown.Height;
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
    scale.matrix[0][2] = pixman_double_to_fixed(-kEngine2DNudge * sx);
    scale.matrix[1][2] = pixman_double_to_fixed(-kEngine2DNudge * sy);
    return scale;
}

bool sharedMemoryWorks(Display* display) {
    // The extension can be present on a server that still cannot reach our memory, so a small
    // segment is really attached and let go again.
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
    // Without a display or window both flags stay false, and show() returns false before it makes
    // any X call.
    if (!display_ || !parent_)
        return;
    usable_ = sharedMemoryWorks(static_cast<Display*>(display_));
    serverCanScale_ = usable_ && renderScales(static_cast<Display*>(display_));
}

SoftwarePresenter::~SoftwarePresenter() {
    // The image goes first: releasing it waits for the server to finish reading the segment, and
    // its pixmap and pictures are separate from the cover freed below.
    releaseImage();
    if (!cover_)
        return;
    Display* display = static_cast<Display*>(display_);
    if (coverPicture_)
        XRenderFreePicture(display, coverPicture_);
    XFreeGC(display, static_cast<GC>(gc_));
    XDestroyWindow(display, cover_);
    // The connection is borrowed and stays open, so the queued requests are sent now instead of
    // with the owner's next flush.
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
    // No event mask is given, so the cover selects no events and pointer and key events pass up to
    // the parent. Xlib hands out the window id before the server has answered, so only the trap
    // can tell whether the window exists.
    cover_ = XCreateWindow(display, parent_, 0, 0, window.Width, window.Height, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixel | CWBorderPixel, &attributes);
    gc_ = XCreateGC(display, cover_, 0, nullptr);
    if (!errors.allAccepted()) {
        // Ends all further attempts: show() tests usable_ before it calls here, so the id left in
        // cover_ is not taken for a working window.
        usable_ = false;
        return false;
    }
    coverSize_ = window;
    return true;
}

bool SoftwarePresenter::makeImage(const core::dimension2d<s32>& size, bool forServer) {
    Display* display = static_cast<Display*>(display_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, cover_, &attributes))
        return false;
    // On the heap because the XImage keeps this pointer and later puts read the segment's id
    // through it; it must stay at the same address until the image is destroyed.
    auto* segment = new XShmSegmentInfo();
    XImage* image = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                    nullptr, segment, static_cast<unsigned>(size.Width),
                                    static_cast<unsigned>(size.Height));
    // The picture's xRGB words go in as they are: the image must hold exactly those.
    const bool xrgb = image && image->bits_per_pixel == 32 && image->red_mask == 0xff0000 &&
                      image->green_mask == 0xff00 && image->blue_mask == 0xff && image->byte_order == kHostOrder;
    // The size comes from the image's own bytes_per_line, which may include padding. For the
    // 1024x768 picture without padding that is 4096 * 768 = 3145728 bytes.
    if (!xrgb || !attachSegment(display, segment, static_cast<size_t>(image->bytes_per_line) * image->height)) {
        if (image)
            XDestroyImage(image);
        delete segment;
        return false;
    }
    image->data = segment->shmaddr;
    // From here on the members own everything, so a later failure just returns false and show()
    // calls releaseImage(), which frees whatever part was made.
    image_ = image;
    segment_ = segment;
    imageForServer_ = forServer;
    if (!forServer) {
        // Only a view: pixman scales straight into the shared segment, with no copy in between,
        // and unreferencing it leaves the memory alone.
        target_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, size.Width, size.Height,
                                           reinterpret_cast<uint32_t*>(image->data), image->bytes_per_line);
        return target_ != nullptr;
    }

    XRenderPictFormat* format = XRenderFindVisualFormat(display, attributes.visual);
    if (!format)
        return false;
    XErrorTrap errors(display);
    // Belongs to the cover, not to the image, so it outlives releaseImage() and is created only
    // once.
    if (!coverPicture_)
        coverPicture_ = XRenderCreatePicture(display, cover_, format, 0, nullptr);
    pixmap_ = XCreatePixmap(display, cover_, static_cast<unsigned>(size.Width), static_cast<unsigned>(size.Height),
                            static_cast<unsigned>(attributes.depth));
    XRenderPictureAttributes pad = {};
    pad.repeat = RepeatPad; // edges clamped, as the GPU's clamp-to-edge
    pixmapPicture_ = XRenderCreatePicture(display, pixmap_, format, CPRepeat, &pad);
    XRenderSetPictureFilter(display, pixmapPicture_, FilterBilinear, nullptr, 0);
    // No shown size that passes show() is 0x0, so the first frame with the new pixmap picture is
    // sure to set its transform.
    transformFor_ = core::dimension2d<s32>(0, 0);
    return errors.allAccepted();
}

void SoftwarePresenter::releaseImage() {
    if (!image_)
        return;
    Display* display = static_cast<Display*>(display_);
    // The server may still be reading the segment from the last put, so nothing is taken apart
    // before it is done.
    waitForLastPut();
    if (target_)
        pixman_image_unref(target_);
    target_ = nullptr;
    if (pixmapPicture_)
        XRenderFreePicture(display, pixmapPicture_);
    if (pixmap_)
        XFreePixmap(display, pixmap_);
    pixmapPicture_ = pixmap_ = 0;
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
    if (shown.getWidth() <= 0 || shown.getHeight() <= 0)
        return false;
    const bool server = scaler == Scaler::Server && serverCanScale_;
    // The server's image always has the picture's size, so resizing the window changes only the
    // transform. The game's image has the shown size and is rebuilt whenever that changes. As
    // scaler is public and can change between frames, the test below compares the side as well.
    const core::dimension2d<s32> size =
        server ? core::dimension2d<s32>(PictureFit::kWidth, PictureFit::kHeight)
               : core::dimension2d<s32>(shown.getWidth(), shown.getHeight());
    const auto* image = static_cast<const XImage*>(image_);
    if (!image || image->width != size.Width || image->height != size.Height || imageForServer_ != server) {
        releaseImage();
        if (!makeImage(size, server)) {
            releaseImage();
            return false;
        }
    }
    waitForLastPut();

    Display* display = static_cast<Display*>(display_);
    // Mapped only once an image exists, so a failed first frame leaves the engine's window
    // uncovered, and before the drawing, because what is drawn into an unmapped window is lost.
    if (!coverMapped_) {
        XMapRaised(display, cover_);
        coverMapped_ = true;
    }
    if (server)
        scaleInServer(pixels, pitch, bottomUp, shown);
    else
        scaleInGame(pixels, pitch, bottomUp, shown);
    XFlush(display);
    // Nothing here waits for the server; the next show() or releaseImage() does, which leaves the
    // time between to the game.
    putPending_ = true;
    return true;
}

void SoftwarePresenter::scaleInGame(const u32* pixels, int pitch, bool bottomUp, const core::rect<s32>& shown) {
    const core::dimension2d<s32> size(shown.getWidth(), shown.getHeight());
    // Rows read bottom-up walk the picture backwards from its last row.
    const u32* first = bottomUp ? pixels + static_cast<ptrdiff_t>(PictureFit::kHeight - 1) * (pitch / 4) : pixels;
    // With a negative stride row 0 is at first and each next row lies one pitch earlier in memory.
    // For a pitch of 4096, first is 767 * 1024 = 785408 words in. The const_cast is harmless
    // because pixman only reads a source image.
    pixman_image_t* picture = pixman_image_create_bits(PIXMAN_x8r8g8b8, PictureFit::kWidth, PictureFit::kHeight,
                                                       const_cast<uint32_t*>(first), bottomUp ? -pitch : pitch);
    pixman_transform_t transform = shownToPicture(size);
    pixman_image_set_transform(picture, &transform);
    pixman_image_set_filter(picture, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(picture, PIXMAN_REPEAT_PAD); // edges clamped, as the GPU's clamp-to-edge
    pixman_image_composite32(PIXMAN_OP_SRC, picture, nullptr, target_, 0, 0, 0, 0, 0, 0, size.Width, size.Height);
    pixman_image_unref(picture);
    // The final False asks for no completion event; waitForLastPut() learns of the end through
    // XSync instead.
    XShmPutImage(static_cast<Display*>(display_), cover_, static_cast<GC>(gc_), static_cast<XImage*>(image_), 0, 0,
                 shown.UpperLeftCorner.X, shown.UpperLeftCorner.Y, static_cast<unsigned>(size.Width),
                 static_cast<unsigned>(size.Height), False);
}

void SoftwarePresenter::scaleInServer(const u32* pixels, int pitch, bool bottomUp, const core::rect<s32>& shown) {
    Display* display = static_cast<Display*>(display_);
    auto* image = static_cast<XImage*>(image_);
    const size_t rowBytes = static_cast<size_t>(PictureFit::kWidth) * 4;
    for (s32 y = 0; y < PictureFit::kHeight; ++y) {
        // Rows are put top first here, since the transform does not flip: read bottom-up, row 0
        // comes from stored row 767.
        const s32 from = bottomUp ? PictureFit::kHeight - 1 - y : y;
        std::memcpy(image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line,
                    reinterpret_cast<const char*>(pixels) + static_cast<ptrdiff_t>(from) * pitch, rowBytes);
    }
    // The context was made for the cover but also fits the pixmap, which has the same depth and
    // screen.
    XShmPutImage(display, pixmap_, static_cast<GC>(gc_), image, 0, 0, 0, 0, PictureFit::kWidth, PictureFit::kHeight,
                 False);
    const core::dimension2d<s32> size(shown.getWidth(), shown.getHeight());
    // The transform stays with the picture on the server, so it is sent again only when the shown
    // size changes.
    if (transformFor_ != size) {
        const pixman_transform_t transform = shownToPicture(size);
        XTransform xTransform;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                xTransform.matrix[row][column] = transform.matrix[row][column]; // both 16.16 fixed point
        XRenderSetPictureTransform(display, pixmapPicture_, &xTransform);
        transformFor_ = size;
    }
    // The server handles requests in order, so the pixmap already holds this frame. Source
    // position 0, 0 is in shown pixels; the transform turns it into picture pixels.
    XRenderComposite(display, PictOpSrc, pixmapPicture_, 0, coverPicture_, 0, 0, 0, 0, shown.UpperLeftCorner.X,
                     shown.UpperLeftCorner.Y, static_cast<unsigned>(size.Width), static_cast<unsigned>(size.Height));
}

void SoftwarePresenter::hide() {
    if (!coverMapped_)
        return;
    // The cover, the image and putPending_ are kept, so the next show() only has to map the window
    // again and still waits for the last put.
    XUnmapWindow(static_cast<Display*>(display_), cover_);
    XFlush(static_cast<Display*>(display_));
    coverMapped_ = false;
}
