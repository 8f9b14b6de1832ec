#include "TestDevices.h"

using testsupport::NullDeviceTest;

// The fixture's promises that every other test leans on.
TEST_F(NullDeviceTest, TimerIsStoppedAndSetByTheTest) {
    EXPECT_TRUE(device->getTimer()->isStopped());
    setTime(1234);
    EXPECT_EQ(device->getTimer()->getTime(), 1234u);
}
