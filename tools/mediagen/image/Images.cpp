// Every picture of the game and its desktop icons, painted from code with fixed seeds.
#include "ImagePainters.h"
#include "MediaOutput.h"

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
    for (const PictureAsset& asset : assets)
        asset.paint().save(out.driver(), out.archivePath(asset.name), kJpegQuality);
    // Outside the archive: the desktop shows them, not the game.
    const ImageCanvas icon = paintIcon(), smallIcon = paintSmallIcon();
    for (int size : kIconSizes) {
        const ImageCanvas& master = size <= kSmallIconLargest ? smallIcon : icon;
        (size == master.width() ? master : master.downscaled(size, size)).save(out.driver(), out.iconPath(size));
    }
}
