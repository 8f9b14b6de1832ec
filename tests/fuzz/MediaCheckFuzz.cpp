// The start-up check on raw archive bytes: whatever they are, it ends with a verdict, in one
// line when it refuses, and never reads or allocates past its caps (libFuzzer's memory limit
// and timeout stand guard).
#include "FuzzFiles.h"
#include "media/MediaCheck.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFile archive("media.zip");
    MediaCheck media(archive.hold(data, size), GORVANE_FUZZ_SOUNDS);
    if (!media.run() && (media.problem().empty() || media.problem().find('\n') != std::string::npos))
        std::abort();
    return 0;
}
