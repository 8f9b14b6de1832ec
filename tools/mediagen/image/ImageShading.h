#pragma once
#include "ImageCanvas.h"

// Lights a flat-coloured shape as if it were a wet, rounded blob: its alpha, blurred by
// sigma pixels, is taken as height, lit from the upper left. gloss scales the highlight.
void shadeGlossy(ImageCanvas& canvas, float sigma, float gloss);
