// One game per player folder: the second lock on the same file is refused with the line the
// player sees, naming the holder; it is free again once the holder lets go.
#include "platform/InstanceLock.h"
#include "GameProcess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

TEST(InstanceLockTest, ASecondLockIsRefusedUntilTheFirstLetsGo) {
    const std::string dir = testsupport::makeScratchDirectory("gorvane-lock");
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/gorvane.lock";
    auto first = std::make_unique<InstanceLock>(path, "/home/ann/.local/share/gorvane");
    ASSERT_TRUE(first->acquire()) << first->problem();

    InstanceLock second(path, "/home/ann/.local/share/gorvane");
    EXPECT_FALSE(second.acquire());
    EXPECT_EQ(second.problem(), "Gorvane is already running in /home/ann/.local/share/gorvane (process " +
                                    std::to_string(getpid()) + "): one game at a time there; close it first.");

    first.reset();
    InstanceLock third(path, "there");
    EXPECT_TRUE(third.acquire()) << third.problem();
    fs::remove_all(dir);
}

TEST(InstanceLockTest, AnUnusableLockFileIsNamedWithTheReason) {
    const std::string dir = testsupport::makeScratchDirectory("gorvane-lock");
    ASSERT_FALSE(dir.empty());
    // A symlink in its place is not followed.
    fs::create_symlink(dir + "/elsewhere", dir + "/gorvane.lock");
    InstanceLock lock(dir + "/gorvane.lock", "there");
    EXPECT_FALSE(lock.acquire());
    EXPECT_EQ(lock.problem().rfind("Gorvane: cannot open the lock file " + dir + "/gorvane.lock: ", 0), 0u)
        << lock.problem();
    EXPECT_FALSE(fs::exists(dir + "/elsewhere"));
    fs::remove_all(dir);
}
