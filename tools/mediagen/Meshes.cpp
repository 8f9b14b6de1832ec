// placeholder: being written
#include "MediaOutput.h"
void generateMeshes(MediaOutput&) {}
