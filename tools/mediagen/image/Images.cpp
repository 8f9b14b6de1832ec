// Every picture of the game and its desktop icons, painted from code with fixed seeds.
#include "ImagePainters.h"
#include "MediaOutput.h"
#include "render/SpriteOutlines.h"
#include "desktop/WindowIcons.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>

namespace {

struct PictureAsset {
    const char* name;
    std::function<ImageCanvas()> paint;
};

// jpeg quality of the room's pictures
constexpr int kJpegQuality = 92;

// The desktop's icon sizes (hicolor theme), set by the build, which installs them.
constexpr int kIconSizes[] = {GORVANE_ICON_SIZES};
// Sizes up to this one come from the bolder small icon.
constexpr int kSmallIconLargest = 32;

// True when every texel the picture shows (alpha 1 or more of 255 once written), grown by
// the margin (but not beyond the picture's edge), lies inside the outline. Otherwise says on stderr which outline the picture
// would need.
bool keepsToOutline(const ImageCanvas& c, const sprite::Outline& outline) {
    constexpr float kShows = 0.5f / 255.0f; // rounds to an alpha of at least 1
    constexpr int m = sprite::kMarginTexels;
    sprite::Outline needed{outline.name, c.width(), INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    bool inside = c.width() == outline.size && c.height() == outline.size;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            if (c.at(x, y).a < kShows)
                continue;
            // The grown texel, within the picture: nothing is drawn beyond its square.
            const int x0 = std::max(0, x - m), y0 = std::max(0, y - m);
            const int x1 = std::min(c.width(), x + 1 + m), y1 = std::min(c.height(), y + 1 + m);
            inside = inside && outline.contains(x0, y0) && outline.contains(x1, y0) && outline.contains(x0, y1) &&
                     outline.contains(x1, y1);
            needed.left = std::min(needed.left, x0), needed.right = std::max(needed.right, x1);
            needed.top = std::min(needed.top, y0), needed.bottom = std::max(needed.bottom, y1);
        }
    if (!inside)
        std::fprintf(stderr,
                     "mediagen: %s shows texels outside its outline in SpriteOutlines.h; it needs "
                     "{\"%s\", %d, %d, %d, %d, %d}\n",
                     outline.name, outline.name, needed.size, needed.left, needed.top, needed.right, needed.bottom);
    return inside;
}

} // namespace

void generateImages(MediaOutput& out) {
    const PictureAsset assets[] = {
        {"wall.jpg", paintWall},
        {"grass.jpg", paintGrass},
        {"wall3.jpg", paintWallDetail},
        {"intro.png", paintTitle},
        {"blood.tga", paintBloodDrop},
        {"tubing0.tga", [] { return paintTubing(0); }},
        {"tubing1.tga", [] { return paintTubing(1); }},
        {"feather.tga", paintFeather},
        {"spider.tga", paintSpider},
        {"bar.png", paintGaugeFrame},
        {"blood_dark.tga", paintDarkSplash},
        {"bloodstain0.tga", [] { return paintBloodSmear(0); }},
        {"bloodstain1.tga", [] { return paintBloodSmear(1); }},
        {"bloodstain2.tga", [] { return paintBloodSmear(2); }},
        {"crosshair.tga", [] { return paintCrosshair(); }},
        {"bang.tga", paintMuzzleFlash},
        {"shell.png", [] { return paintShell(true); }},
        {"shell2.png", [] { return paintShell(false); }},
        {"splatscreen.png", paintGameOverSplash},
    };
    for (const PictureAsset& asset : assets) {
        const ImageCanvas picture = asset.paint();
        const std::string path = out.archivePath(asset.name);
        // A sprite the sprays would cut short is not written, which fails the run.
        const sprite::Outline* outline = sprite::findOutline(asset.name);
        if (!outline || keepsToOutline(picture, *outline))
            picture.save(out.driver(), path, kJpegQuality);
    }
    // Outside the archive: the desktop shows them, not the game. The small ones for the
    // game's own window go into the archive, where the game finds them.
    const ImageCanvas icon = paintIcon(), smallIcon = paintSmallIcon();
    const auto iconAt = [&](int size) {
        const ImageCanvas& master = size <= kSmallIconLargest ? smallIcon : icon;
        return size == master.width() ? master : master.downscaled(size, size);
    };
    for (int size : kIconSizes)
        iconAt(size).save(out.driver(), out.iconPath(size));
    for (const windowicons::Icon& windowIcon : windowicons::kIcons)
        iconAt(windowIcon.size).save(out.driver(), out.archivePath(windowIcon.name));
}
