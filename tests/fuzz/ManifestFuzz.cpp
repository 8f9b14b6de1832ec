// The manifest parser on any text: it never crashes, and what it accepts it writes back as a
// text that reads the same.
#include "media/MediaManifest.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MediaManifest manifest;
    std::string error;
    if (!manifest.parse(std::string(reinterpret_cast<const char*>(data), size), &error)) {
        if (error.empty() || !manifest.entries().empty())
            std::abort();
        return 0;
    }
    MediaManifest again;
    if (!again.parse(manifest.text(), &error) || again.entries().size() != manifest.entries().size())
        std::abort();
    for (size_t i = 0; i < again.entries().size(); ++i) {
        const MediaManifest::Entry &a = again.entries()[i], &b = manifest.entries()[i];
        if (a.name != b.name || a.size != b.size || a.crc != b.crc)
            std::abort();
    }
    return 0;
}
