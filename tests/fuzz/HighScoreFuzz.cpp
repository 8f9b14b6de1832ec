// The score file on any bytes: the score is the first four, little-endian, when there are
// four; else 0. A saved score reads back the same.
#include "FuzzFiles.h"
#include "platform/HighScoreFile.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFile score("woo.yay");
    const HighScoreFile read(score.hold(data, size));
    const int32_t expected = size < 4 ? 0
                                      : static_cast<int32_t>(uint32_t(data[0]) | uint32_t(data[1]) << 8 |
                                                             uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24);
    if (read.load() != expected)
        std::abort();

    // Plain bytes: the folder is removed at exit, after any string would be gone.
    static char dir[] = "/tmp/gorvane-fuzz-XXXXXX";
    static const bool made = [] {
        if (!mkdtemp(dir))
            std::abort();
        std::atexit([] { std::filesystem::remove_all(dir); });
        return true;
    }();
    (void)made;
    const HighScoreFile saved(std::string(dir) + "/woo.yay");
    const HighScoreFile::Saved how = saved.save(expected);
    if ((how != HighScoreFile::Saved::Replaced && how != HighScoreFile::Saved::InPlace) || saved.load() != expected)
        std::abort();
    return 0;
}
