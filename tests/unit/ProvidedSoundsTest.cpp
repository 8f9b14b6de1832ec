// The game's sounds come from the bytes the media check read: a sound provided to the engine
// is decoded from those, whatever has become of its file since, and the file is never opened.
#include "TestSounds.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// The peak of the left channel, or 0 for an empty recording. Samples are widened to int first, so
// that -32768 has a positive counterpart.
int loudest(const testsupport::MixRecording& mix) {
    int most = 0;
    for (int16_t s : mix.left)
        most = std::max(most, std::abs(static_cast<int>(s)));
    return most;
}

TEST(ProvidedSoundsTest, APlayIsDecodedFromTheProvidedBytesAndNeverFromTheFile) {
    // mkdtemp writes the final name over the six X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/gorvane-provided-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    const std::string file = (dir / "tone.wav").string();
    testsupport::writeWav(file, 0.5, [](uint32_t i) { return 0.5 * std::sin(i * 0.06); });
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 1000u);

    const struct {
        const char* name;
        std::function<void()> changeFile;
        bool provided;
        bool heard;
    } cases[] = {
        {"the file replaced", [&] { std::ofstream(file, std::ios::trunc) << "not a sound"; }, true, true},
        {"the file gone", [&] { fs::remove(file); }, true, true},
        {"the file gone, nothing provided", [&] { fs::remove(file); }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have overwritten or removed the file. The temporary stream closes at
        // the end of this statement, so the whole tone is on disk before the engine runs.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        size_t decoded = 0;
        const testsupport::MixRecording mix = testsupport::recordMix(0.4, false, [&](sound::SdlSoundEngine& engine) {
            if (c.provided)
                engine.provide(file.c_str(), bytes);
            // Comes after provide and before the play, so a play that went back to the file would
            // find no tone there.
            c.changeFile();
            sound::playOnce(&engine, file.c_str());
            decoded = engine.decodedFileCount();
        });
        ASSERT_EQ(mix.error, "");
        EXPECT_EQ(loudest(mix) > 8000, c.heard) << loudest(mix);
        // One decode when the bytes were provided, none when there was neither a file nor bytes.
        EXPECT_EQ(decoded, c.heard ? 1u : 0u);
    }
    fs::remove_all(dir);
}

} // namespace
