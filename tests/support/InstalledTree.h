#pragma once
// The game installed from this build tree into a scratch folder, as `cmake --install` with
// DESTDIR puts it there, under the prefix /usr; or laid out as the Debian package has it, the
// game in /usr/games. The folder goes with the object.
#include <string>

namespace testsupport {

class InstalledTree {
public:
    static constexpr const char* kPrefix = "/usr";

    enum class Layout { CmakeInstall, DebianPackage };

    // Installs; ok() tells whether it worked, output() what cmake said.
    explicit InstalledTree(Layout layout = Layout::CmakeInstall);
    ~InstalledTree(); // removes the folder (kept when the test failed)
    InstalledTree(const InstalledTree&) = delete;
    InstalledTree& operator=(const InstalledTree&) = delete;

    bool ok() const { return ok_; }
    const std::string& output() const { return output_; }
    const std::string& destDir() const { return destDir_; }
    // A path in the installed tree, relative to the prefix: path("bin/gorvane").
    std::string path(const std::string& underPrefix) const;
    // The installed game.
    std::string binary() const { return path(binDir_ + "/gorvane"); }

private:
    std::string destDir_;
    std::string binDir_;
    std::string output_;
    bool ok_ = false;
};

} // namespace testsupport
