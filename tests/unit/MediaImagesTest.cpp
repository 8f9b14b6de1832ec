/*
 * Loads pictures through the fixture's driver and reads their pixels one by one, so the checks
 * need no drawing. A table drives the general checks on presence, size and clear corners, and
 * further tests sample chosen pictures at the places where the game expects ink, a gap or a
 * certain colour. Two tests hold the sprite outlines to account: one against the pictures they
 * belong to, the other for the order of their corners. Each picture that loads is a reference the
 * test owns and gives back with drop() once its last pixel is read.
 */
#include "render/SpriteOutlines.h"
#include "TestDevices.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace irr;
using testsupport::NullDeviceTest;

namespace {

// One row of the table. The width alone decides how the size is checked: when it is zero the
// height is not read and both sides only have to lie in the range.
struct PictureCase {
    const char* name;
    u32 width, height; // 0: any size in 16..1024
    // Also switches on the coverage check, since a fully blank picture would pass the corner check
    // by itself.
    bool transparentCorners;
};

const PictureCase kPictures[] = {
    {"wall.jpg", 512, 512, false},       {"grass.jpg", 512, 512, false},
    {"wall3.jpg", 0, 0, false},          {"intro.png", 0, 0, true},
    {"blood.tga", 0, 0, true},           {"tubing0.tga", 0, 0, true},
    {"tubing1.tga", 0, 0, true},         {"feather.tga", 0, 0, true},
    {"spider.tga", 0, 0, true},          {"bar.png", 40, 200, true},
    {"blood_dark.tga", 0, 0, true},      {"bloodstain0.tga", 0, 0, true},
    {"bloodstain1.tga", 0, 0, true},     {"bloodstain2.tga", 0, 0, true},
    {"crosshair.tga", 0, 0, true},       {"bang.tga", 0, 0, false},
    {"shell.png", 0, 0, true},           {"shell2.png", 0, 0, true},
    {"splatscreen.png", 0, 0, true},
    // The window's own icons (_NET_WM_ICON).
    {"icon16.png", 16, 16, true},        {"icon32.png", 32, 32, true},
    {"icon48.png", 48, 48, true},
};

class MediaImagesTest : public NullDeviceTest {
protected:
    // A failed load is recorded here without stopping the test and null is still returned, so
    // callers have to test the pointer before using it. A picture that did load belongs to the
    // caller.
    video::IImage* load(const char* name) {
        video::IImage* image = driver->createImageFromFile(name);
        EXPECT_NE(image, nullptr) << name << " does not load from media.zip";
        return image;
    }
    // Counts texels in a half-open rectangle: x1 and y1 are not read, so a picture's width and
    // height can be passed as they are. The default of 200 leaves out soft edges, while a minAlpha
    // of 1 counts everything that shows at all.
    static u32 opaqueCount(video::IImage* image, u32 x0, u32 y0, u32 x1, u32 y1, u32 minAlpha = 200) {
        u32 count = 0;
        for (u32 y = y0; y < y1; ++y)
            for (u32 x = x0; x < x1; ++x)
                count += image->getPixel(x, y).getAlpha() >= minAlpha;
        return count;
    }
};

} // namespace

TEST_F(MediaImagesTest, EveryPictureIsInTheArchiveLoadsAndHasItsSize) {
    for (const PictureCase& picture : kPictures) {
        SCOPED_TRACE(picture.name);
        EXPECT_TRUE(device->getFileSystem()->existFile(picture.name));
        video::IImage* image = load(picture.name);
        // Moves on instead of asserting, so one bad picture does not hide the state of those after
        // it in the table.
        if (!image)
            continue;
        const core::dimension2d<u32> size = image->getDimension();
        if (picture.width) {
            EXPECT_EQ(size.Width, picture.width);
            EXPECT_EQ(size.Height, picture.height);
        } else {
            EXPECT_GE(size.Width, 16u);
            EXPECT_LE(size.Width, 1024u);
            EXPECT_GE(size.Height, 16u);
            EXPECT_LE(size.Height, 1024u);
        }
        if (picture.transparentCorners) {
            // Indices of the last column and row. For the 40 by 200 picture they are 39 and 199,
            // and the coverage check below then wants more than 8000 / 50 = 160 opaque texels.
            const u32 w = size.Width - 1, h = size.Height - 1;
            EXPECT_EQ(image->getPixel(0, 0).getAlpha(), 0u);
            EXPECT_EQ(image->getPixel(w, 0).getAlpha(), 0u);
            EXPECT_EQ(image->getPixel(0, h).getAlpha(), 0u);
            EXPECT_EQ(image->getPixel(w, h).getAlpha(), 0u);
            // A shape, not an empty sheet.
            EXPECT_GT(opaqueCount(image, 0, 0, size.Width, size.Height), size.Width * size.Height / 50);
        }
        image->drop();
    }
}

TEST_F(MediaImagesTest, SpritesHaveSoftEdges) {
    for (const char* name : {"blood.tga", "tubing0.tga", "feather.tga", "blood_dark.tga", "bloodstain1.tga"}) {
        SCOPED_TRACE(name);
        video::IImage* image = load(name);
        ASSERT_NE(image, nullptr);
        const core::dimension2d<u32> size = image->getDimension();
        u32 partial = 0;
        for (u32 y = 0; y < size.Height; ++y)
            for (u32 x = 0; x < size.Width; ++x) {
                const u32 a = image->getPixel(x, y).getAlpha();
                // Counts alpha 1 to 199, the texels that show but that opaqueCount skips by
                // default. A hard cut-out with only 0 and 255 would count none.
                partial += a > 0 && a < 200;
            }
        EXPECT_GT(partial, 10u);
        image->drop();
    }
}

// The sprays draw a sprite only over its outline: every texel outside it, and within the margin
// inside its edge, must be fully transparent, or filtering and mipmaps would show it cut off.
// The outline must also cut something: it is there to save drawing.
TEST_F(MediaImagesTest, SpritesShowNothingOutsideTheirOutlines) {
    constexpr int m = sprite::kMarginTexels;
    for (const sprite::Outline& outline : sprite::kOutlines) {
        SCOPED_TRACE(outline.name);
        video::IImage* image = load(outline.name);
        ASSERT_NE(image, nullptr);
        // Kept signed, because x - m below goes under zero at the left and top edges and has to be
        // clamped, not wrapped round.
        const int size = outline.size;
        // Outline coordinates are texels of this very picture, so a different size would make
        // every comparison below meaningless.
        ASSERT_EQ(image->getDimension(), core::dimension2d<u32>(size, size));
        int shownInside = 0, cut = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const u32 alpha = image->getPixel(x, y).getAlpha();
                // The texel grown by the margin, within the picture.
                const int x0 = std::max(0, x - m), y0 = std::max(0, y - m);
                // Texel x covers x to x + 1, hence the extra one on this side. With a margin of 2,
                // texel 10 would grow to the span 8 to 13.
                const int x1 = std::min(size, x + 1 + m), y1 = std::min(size, y + 1 + m);
                const bool inside = outline.contains(x0, y0) && outline.contains(x1, y0) &&
                                    outline.contains(x0, y1) && outline.contains(x1, y1);
                // The rule runs one way only: a clear texel may lie anywhere, but one with any
                // alpha must have its whole grown square inside.
                EXPECT_TRUE(inside || alpha == 0) << "texel " << x << "," << y << " shows alpha " << alpha;
                // Keeps a blank picture from passing, as it would satisfy the alpha check at every
                // texel.
                shownInside += inside && alpha > 0;
                // Tests the texel's centre without the margin, so this counts what the outline
                // really leaves undrawn.
                cut += !outline.contains(x + 0.5f, y + 0.5f);
            }
        EXPECT_GT(shownInside, size * size / 10);
        image->drop();
        const std::string name = outline.name;
        if (name != "spider.tga" && name != "tubing0.tga") { // they reach every edge
            EXPECT_GT(cut, size * size / 10) << "an outline that cuts little saves little";
        }
    }
}

// Corners of the outline as the sprays draw it: clockwise on the picture, on the outline's
// corners, none twice.
TEST(SpriteOutlines, CornersGoRoundTheOutline) {
    for (const sprite::Outline& outline : {sprite::kWholeSquare, sprite::kOutlines[0], sprite::kOutlines[2]}) {
        const auto corners = sprite::outlineCorners(outline);
        double twiceArea = 0;
        // The modulo pairs the last corner with the first, closing the loop so that the area sum
        // covers every side.
        for (size_t i = 0; i < corners.size(); ++i) {
            const sprite::Corner a = corners[i], b = corners[(i + 1) % corners.size()];
            EXPECT_TRUE(a.x == outline.left || a.x == outline.right) << a.x;
            EXPECT_TRUE(a.y == outline.top || a.y == outline.bottom) << a.y;
            EXPECT_FALSE(a.x == b.x && a.y == b.y);
            // Shoelace sum. For the square (0,0), (1,0), (1,1), (0,1) the terms are 0, 1, 1, 0,
            // which makes 2, twice the area. The opposite direction would give -2, so the sign
            // tells the winding.
            twiceArea += a.x * b.y - b.x * a.y;
        }
        const double area = (outline.right - outline.left) * (outline.bottom - outline.top);
        EXPECT_EQ(twiceArea, 2 * area) << "clockwise on the picture, whose y runs down";
    }
}

TEST_F(MediaImagesTest, TitleHasOpaqueRedLettersOnTransparency) {
    video::IImage* image = load("intro.png");
    ASSERT_NE(image, nullptr);
    const core::dimension2d<u32> size = image->getDimension();
    u32 red = 0;
    // Looks only at the second quarter of the height, so the red has to be in that band and not
    // just somewhere in the picture.
    for (u32 y = size.Height / 4; y < size.Height / 2; ++y)
        for (u32 x = 0; x < size.Width; ++x) {
            const video::SColor p = image->getPixel(x, y);
            red += p.getAlpha() == 255 && p.getRed() > 120 && p.getGreen() < 60;
        }
    EXPECT_GT(red, 10000u);
    // The middle of the top and bottom edges shows the room.
    EXPECT_EQ(image->getPixel(size.Width / 2, 0).getAlpha(), 0u);
    EXPECT_EQ(image->getPixel(size.Width / 2, size.Height - 1).getAlpha(), 0u);
    image->drop();
}

TEST_F(MediaImagesTest, GaugeFrameLeavesTheFillAreaClear) {
    video::IImage* image = load("bar.png");
    ASSERT_NE(image, nullptr);
    // The fill runs from x 5 to 34 and from y 194 up to 5. Tick marks may touch its sides and
    // the label its top; the rest must let the fill through untouched.
    for (u32 y = 22; y < 195; ++y)
        for (u32 x = 10; x < 30; ++x)
            ASSERT_EQ(image->getPixel(x, y).getAlpha(), 0u) << "at " << x << "," << y;
    // With a minimum alpha of 1 even faint ink counts. The window holds 30 * 190 = 5700 texels, of
    // which fewer than 712 may be touched.
    EXPECT_LT(opaqueCount(image, 5, 5, 35, 195, 1), 30u * 190u / 8u);
    // The frame is solid all round.
    for (u32 y = 10; y < 190; y += 20) {
        // Columns 2 and 37 mirror each other in a picture 40 wide, as rows 2 and 197 do further
        // down in its height of 200.
        EXPECT_EQ(image->getPixel(2, y).getAlpha(), 255u);
        EXPECT_EQ(image->getPixel(37, y).getAlpha(), 255u);
    }
    EXPECT_EQ(image->getPixel(20, 2).getAlpha(), 255u);
    EXPECT_EQ(image->getPixel(20, 197).getAlpha(), 255u);
    // The label: light ink near the top of the window.
    u32 light = 0;
    // Stops at row 22, where the area that must be fully clear begins.
    for (u32 y = 5; y < 22; ++y)
        for (u32 x = 5; x < 35; ++x)
            light += image->getPixel(x, y).getAlpha() > 200 && image->getPixel(x, y).getLuminance() > 200;
    EXPECT_GT(light, 20u);
    image->drop();
}

TEST_F(MediaImagesTest, DetailMapAveragesMidGrey) {
    video::IImage* image = load("wall3.jpg");
    ASSERT_NE(image, nullptr);
    const core::dimension2d<u32> size = image->getDimension();
    double sum = 0.0, sumSquares = 0.0;
    for (u32 y = 0; y < size.Height; ++y)
        for (u32 x = 0; x < size.Width; ++x) {
            // Green alone stands for the brightness of a picture that is meant to be grey.
            const double v = image->getPixel(x, y).getGreen();
            sum += v;
            sumSquares += v * v;
        }
    const double n = double(size.Width) * size.Height;
    // The variance is the mean of the squares less the square of the mean. Values 118 and 138 give
    // 16484 - 16384 = 100, so a deviation of 10. The limits below refuse both a flat picture and
    // one with strong contrast.
    const double mean = sum / n, deviation = std::sqrt(sumSquares / n - mean * mean);
    EXPECT_NEAR(mean, 128.0, 2.0);
    EXPECT_GT(deviation, 3.0);
    EXPECT_LT(deviation, 16.0);
    image->drop();
}

TEST_F(MediaImagesTest, WallFramesTheWindowOpeningsTheRoomCuts) {
    video::IImage* image = load("wall.jpg");
    ASSERT_NE(image, nullptr);
    // Openings: world x in [c - 1, c + 1], y in [6.5, 10]; 32 px per unit across, 512/12 up.
    for (float centre : {-4.4f, 0.0f, 4.4f}) {
        SCOPED_TRACE(centre);
        // Rounding down on the left and up on the right keeps the frame samples outside the
        // opening. Centre 0 gives columns 224 to 288 and centre 4.4 gives 364 to 429; the rows are
        // 85 to 234 for all three.
        const int left = int(std::floor((centre - 1) * 32 + 256)), right = int(std::ceil((centre + 1) * 32 + 256));
        const int top = int(512 - 10 * 512 / 12.0), bottom = int(512 - 6.5 * 512 / 12.0);
        const int middleX = (left + right) / 2, middleY = (top + bottom) / 2;
        EXPECT_LT(image->getPixel(middleX + 10, middleY).getLuminance(), 70u) << "dark interior";
        EXPECT_GT(image->getPixel(left - 3, middleY).getLuminance(), 200u) << "white frame left";
        EXPECT_GT(image->getPixel(right + 3, middleY).getLuminance(), 180u) << "white frame right";
        EXPECT_GT(image->getPixel(middleX, top - 3).getLuminance(), 200u) << "white frame top";
        EXPECT_GT(image->getPixel(middleX, bottom + 5).getLuminance(), 200u) << "white sill";
    }
    image->drop();
}

TEST_F(MediaImagesTest, LawnIsGreenAndWallIsWarm) {
    video::IImage* grass = load("grass.jpg");
    video::IImage* wall = load("wall.jpg");
    ASSERT_NE(grass, nullptr);
    ASSERT_NE(wall, nullptr);
    const video::SColor lawn = grass->getPixel(300, 300);
    // The margin is added to the smaller channel instead of subtracted from the larger, because
    // unsigned subtraction could wrap.
    EXPECT_GT(lawn.getGreen(), lawn.getRed() + 60);
    EXPECT_GT(lawn.getGreen(), lawn.getBlue() + 60);
    // Left of the first opening, which starts at column 83, and below row 234 where the openings
    // end, so this is plain wall.
    const video::SColor brick = wall->getPixel(40, 330);
    EXPECT_GT(brick.getRed(), brick.getBlue() + 50);
    grass->drop();
    wall->drop();
}

TEST_F(MediaImagesTest, MuzzleFlashIsRootedAtTheBottomMiddle) {
    video::IImage* image = load("bang.tga");
    ASSERT_NE(image, nullptr);
    const core::dimension2d<u32> size = image->getDimension();
    // The flash must be solid in the last row at the middle. Only the top corners are checked for
    // clearness, which is why its table row does not ask for all four.
    const video::SColor root = image->getPixel(size.Width / 2, size.Height - 1);
    EXPECT_EQ(root.getAlpha(), 255u);
    EXPECT_GT(root.getRed(), 240u);
    EXPECT_GT(root.getGreen(), 200u);
    EXPECT_EQ(image->getPixel(0, 0).getAlpha(), 0u);
    EXPECT_EQ(image->getPixel(size.Width - 1, 0).getAlpha(), 0u);
    image->drop();
}

TEST_F(MediaImagesTest, LoadedAndEmptyShellShareTheirOutline) {
    video::IImage* loaded = load("shell.png");
    video::IImage* empty = load("shell2.png");
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(loaded->getDimension(), empty->getDimension());
    const core::dimension2d<u32> size = loaded->getDimension();
    u32 differentShape = 0;
    for (u32 y = 0; y < size.Height; ++y)
        for (u32 x = 0; x < size.Width; ++x)
            differentShape += (loaded->getPixel(x, y).getAlpha() > 0) != (empty->getPixel(x, y).getAlpha() > 0);
    EXPECT_EQ(differentShape, 0u);
    // The loaded hull is red, the empty one grey.
    const video::SColor red = loaded->getPixel(size.Width / 2, size.Height / 3);
    const video::SColor grey = empty->getPixel(size.Width / 2, size.Height / 3);
    EXPECT_GT(red.getRed(), red.getGreen() + 100);
    // Cast to int because the difference may be negative: 90 against 100 has to come out as 10,
    // not as a huge unsigned number.
    EXPECT_LT(std::abs(int(grey.getRed()) - int(grey.getGreen())), 20);
    loaded->drop();
    empty->drop();
}

TEST_F(MediaImagesTest, DesktopIconsShowTheCrosshairOnASplashAtEverySize) {
    for (u32 size : {16u, 32u, 48u, 64u, 128u, 256u}) {
        SCOPED_TRACE(size);
        const std::string name = "gorvane-" + std::to_string(size) + ".png";
        EXPECT_FALSE(device->getFileSystem()->existFile(name.c_str())) << "the game never loads its icons";
        // These icons are opened by their path in the media folder, since the check above wants
        // them absent from the file system the game reads by bare name.
        video::IImage* image = driver->createImageFromFile(testsupport::mediaPath("icons/" + name).c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getDimension(), core::dimension2d<u32>(size, size));
        EXPECT_EQ(image->getPixel(0, 0).getAlpha(), 0u) << "a rounded tile";
        EXPECT_EQ(image->getPixel(size - 1, size - 1).getAlpha(), 0u);
        EXPECT_EQ(image->getPixel(size / 2, size / 2).getAlpha(), 255u);
        const video::SColor lawn = image->getPixel(size / 2, size * 7 / 8);
        EXPECT_GT(lawn.getGreen(), lawn.getRed() + 60);
        // Readable when small: bold white crosshair strokes with dark edges, on blood, in the middle.
        u32 white = 0, dark = 0, blood = 0;
        // Covers the middle half each way. At size 16 that is rows and columns 4 to 11, 64 texels,
        // so more than 6 must be white, more than 3 dark and more than 3 blood.
        for (u32 y = size / 4; y < size * 3 / 4; ++y)
            for (u32 x = size / 4; x < size * 3 / 4; ++x) {
                const video::SColor p = image->getPixel(x, y);
                white += p.getRed() > 220 && p.getGreen() > 220 && p.getBlue() > 220;
                dark += p.getLuminance() < 50;
                blood += p.getRed() > 90 && p.getGreen() < 40 && p.getBlue() < 40;
            }
        const u32 middle = (size / 2) * (size / 2);
        EXPECT_GT(white, middle / 10);
        EXPECT_GT(dark, middle / 20);
        EXPECT_GT(blood, middle / 20);
        image->drop();
    }
}
