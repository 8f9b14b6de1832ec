#pragma once
// Painters of the game's pictures, each returning its finished canvas. Sizes, shapes and
// colours follow the art notes; every painter seeds its own randomness.
#include "BarFrame.h"
#include "ImageCanvas.h"

// The room.
ImageCanvas paintWall();        // wall.jpg, 512x512
ImageCanvas paintGrass();       // grass.jpg, 512x512
ImageCanvas paintWallDetail();  // wall3.jpg, grey detail map around 128

// Particle sprites and splats.
ImageCanvas paintBloodDrop();         // blood.tga
ImageCanvas paintTubing(int variant); // tubing0.tga, tubing1.tga
ImageCanvas paintFeather();           // feather.tga
ImageCanvas paintSpider();            // spider.tga
ImageCanvas paintDarkSplash();        // blood_dark.tga
ImageCanvas paintBloodSmear(int variant); // bloodstain0..2.tga

// Screen pictures.
ImageCanvas paintTitle();        // intro.png
ImageCanvas paintGaugeFrame();   // bar.png, 40x200
ImageCanvas paintCrosshair(float scale = 1.0f); // crosshair.tga at scale 1: 48x48
ImageCanvas paintMuzzleFlash();  // bang.tga
ImageCanvas paintShell(bool loaded); // shell.png, shell2.png
ImageCanvas paintGameOverSplash();   // splatscreen.png

// The desktop icon, 256x256, to be scaled down for the smaller sizes: the crosshair over a
// splash on the wall and the lawn.
ImageCanvas paintIcon();
// The same picture for the menu and task-bar sizes (16 and 32), 256x256 too: bolder strokes
// that land on whole pixels when scaled down by 8 or 16, and no detail that would blur.
ImageCanvas paintSmallIcon();

// The exact geometry other parts of the game rely on.
namespace gauge {
constexpr int kWidth = 40;
constexpr int kHeight = 200;
constexpr int kBorder = bar::kFrameBorderPx; // the red fill is drawn inside this border, beneath the frame
} // namespace gauge
