#pragma once
// The small icons the game gives its own window (_NET_WM_ICON), for task bars and window
// switchers. mediagen paints them with the desktop icons and packs them into media.zip.

namespace windowicons {

struct Icon {
    int size;         // pixels, square
    const char* name; // in media.zip; unique among the archive's base names
};

constexpr Icon kIcons[] = {{16, "icon16.png"}, {32, "icon32.png"}, {48, "icon48.png"}};

} // namespace windowicons
