#pragma once
// The small icons the game gives its own window (_NET_WM_ICON), for task bars and window
// switchers. mediagen paints them with the desktop icons and packs them into media.zip.
#include <string>

namespace windowicons {

constexpr int kSizes[] = {16, 32, 48}; // pixels, square

// The picture's name in media.zip; unique among the archive's base names.
inline std::string name(int size) { return "icon" + std::to_string(size) + ".png"; }

} // namespace windowicons
