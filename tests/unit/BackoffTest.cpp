// The waits between tries to open a device that keeps failing.
#include "sound/Backoff.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(BackoffTest, DoublesUpToTheLongestAndStartsOverAfterASuccess) {
    const struct {
        double first, longest;
        std::vector<double> waits;
    } cases[] = {
        {0.25, 2.0, {0.25, 0.5, 1.0, 2.0, 2.0, 2.0}},
        {0.3, 1.0, {0.3, 0.6, 1.0, 1.0}},
        {1.0, 0.5, {1.0, 1.0}}, // a ceiling under the first wait does not shorten it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        sound::Backoff backoff(c.first, c.longest);
        for (int round = 0; round < 2; ++round) {
            for (double wait : c.waits)
                EXPECT_DOUBLE_EQ(backoff.next(), wait);
            backoff.reset();
        }
    }
}

} // namespace
