// placeholder: being written
#include "MediaOutput.h"
void generateFonts(MediaOutput&) {}
