/*
 * Runs cmake's install step into a fresh scratch folder. The constructor does all the work and
 * leaves its outcome in ok_ and output_; path() then only joins strings, and the destructor clears
 * up.
 */
#include "InstalledTree.h"

#include "GameProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace testsupport {

namespace {
constexpr double kInstallSeconds = 120.0;
} // namespace

InstalledTree::InstalledTree(Layout layout) {
    destDir_ = makeScratchDirectory("gorvane-install");
    if (destDir_.empty()) {
        output_ = "cannot create a scratch folder";
        return;
    }
    binDir_ = layout == Layout::DebianPackage ? GORVANE_PACKAGE_BINDIR : GORVANE_INSTALL_BINDIR;
    std::vector<std::string> argv = {"env", "DESTDIR=" + destDir_, GORVANE_CMAKE_COMMAND};
    if (layout == Layout::DebianPackage) // the install script run with the folder cpack gives it
        argv.insert(argv.end(), {std::string("-DCMAKE_INSTALL_PREFIX=") + kPrefix, "-DGORVANE_INSTALL_BINDIR=" + binDir_,
                                 "-P", std::string(GORVANE_BUILD_DIR) + "/cmake_install.cmake"});
    else
        argv.insert(argv.end(), {"--install", GORVANE_BUILD_DIR, "--prefix", kPrefix});
    // With standard error captured too, output() also holds cmake's complaints; a timed-out run
    // counts as not ok.
    const CommandResult install = runCommand(argv, kInstallSeconds, true);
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
    // The error_code overload does not throw on failure, which inside a destructor would end the
    // program.
    fs::remove_all(destDir_, ignored);
}

std::string InstalledTree::path(const std::string& underPrefix) const {
    // With destDir_ /tmp/x, "bin/gorvane" gives /tmp/x/usr/bin/gorvane; without a scratch folder
    // it would name the real /usr, so check ok() first.
    return destDir_ + kPrefix + "/" + underPrefix;
}

} // namespace testsupport
