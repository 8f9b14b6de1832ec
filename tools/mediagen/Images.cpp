// placeholder: being written
#include "MediaOutput.h"
void generateImages(MediaOutput&) {}
