#pragma once
// Tests on a Wayland desktop, the game an X client of its Xwayland: the compositor (Desktop:
// WestonDesktop or SwayDesktop) is started once for the suite at the test screen's size, and
// every test is skipped where it is not installed.
#include "PrivateDisplay.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

template <class Desktop>
class XwaylandDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (Desktop::installed())
            started = Desktop::start(kScreenWidth, kScreenHeight, &problem);
    }
    void SetUp() override {
        if (!Desktop::installed())
            GTEST_SKIP() << Desktop::kName << " or Xwayland is not installed (scripts/install-deps.sh installs them)";
        ASSERT_TRUE(started) << problem;
    }

    static inline bool started = false;
    static inline std::string problem;
};

} // namespace testsupport
