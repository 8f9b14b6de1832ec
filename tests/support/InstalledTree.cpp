#include "InstalledTree.h"

#include "GameProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace testsupport {

namespace {
constexpr double kInstallSeconds = 120.0;
} // namespace

InstalledTree::InstalledTree() {
    destDir_ = makeScratchDirectory("gorvane-install");
    if (destDir_.empty()) {
        output_ = "cannot create a scratch folder";
        return;
    }
    const CommandResult install = runCommand({"env", "DESTDIR=" + destDir_, GORVANE_CMAKE_COMMAND, "--install",
                                              GORVANE_BUILD_DIR, "--prefix", kPrefix},
                                             kInstallSeconds, true);
    output_ = install.output;
    ok_ = install.ok();
}

InstalledTree::~InstalledTree() {
    if (destDir_.empty())
        return;
    if (::testing::Test::HasFailure()) {
        std::fprintf(stderr, "InstalledTree: kept %s\n", destDir_.c_str());
        return;
    }
    std::error_code ignored;
    fs::remove_all(destDir_, ignored);
}

std::string InstalledTree::path(const std::string& underPrefix) const {
    return destDir_ + kPrefix + "/" + underPrefix;
}

} // namespace testsupport
