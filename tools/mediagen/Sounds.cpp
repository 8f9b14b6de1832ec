// placeholder: being written
#include "MediaOutput.h"
void generateSounds(MediaOutput&) {}
