// The rule against a pile-up of sounds held up by a stalled device: a sound whose samples the
// mixer did not take for longer than the window, before its start or in its middle, is dropped.
#include "sound/LateSoundGuard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(LateSoundGuardTest, DropsWhatTheMixerHeldUpPastTheWindow) {
    const uint64_t kRequested = 10000; // ms
    const struct {
        const char* name;
        std::vector<uint64_t> mixedAt;  // when the mixer takes the sound's samples
        std::vector<bool> silent;       // what the guard answers each time
    } cases[] = {
        {"played at once, every buffer on time", {10010, 10033, 10056, 10079}, {false, false, false, false}},
        {"first samples taken just inside the window", {10250, 10273}, {false, false}},
        {"fired during a stall, mixed when it ends", {10251, 10274}, {true, true}},
        {"fired during a ten second stall", {20000}, {true}},
        {"stalled in its middle", {10010, 10033, 12033, 12056}, {false, false, true, true}},
        {"a late thread wake-up in its middle", {10010, 10200, 10440}, {false, false, false}},
        {"the clock read before the request (another thread)", {9990, 10005}, {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sound::LateSoundGuard guard(kRequested);
        ASSERT_EQ(c.mixedAt.size(), c.silent.size());
        for (size_t i = 0; i < c.mixedAt.size(); ++i) {
            EXPECT_EQ(guard.dropAt(c.mixedAt[i]), c.silent[i]) << "at " << c.mixedAt[i];
            EXPECT_EQ(guard.dropped(), c.silent[i]);
        }
    }
}

TEST(LateSoundGuardTest, TheWindowIsTheGuardsOwn) {
    sound::LateSoundGuard narrow(0, 50);
    EXPECT_TRUE(narrow.dropAt(51));
    sound::LateSoundGuard wide(0, 1000);
    EXPECT_FALSE(wide.dropAt(999));
    EXPECT_TRUE(wide.dropAt(2000));
}

} // namespace
