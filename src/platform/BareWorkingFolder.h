#pragma once
// The engine resolves every name it is asked to load on the disk before it looks in a mounted
// archive: a texture's name goes through realpath() relative to the working folder, and a
// name that resolves elsewhere (a link named like an asset) is opened from the disk. Once the
// media are judged, the game works in a folder of its own that is empty and already deleted:
// a relative name then resolves nowhere (the working folder has no path, so nothing is looked
// up), nothing can be put there, and every load is served by the judged archive.
#include <string>

class BareWorkingFolder {
public:
    // Makes such a folder (under $TMPDIR when that is absolute, else /tmp) the working folder.
    // False with the reason in *error; the working folder is then unchanged.
    static bool enter(std::string* error);
};
