#pragma once
#include <irrlicht.h>

#include <string>
#include <vector>

// Where generated media go. Archive files are staged on disk under their base name and
// packed into media.zip by finish(); sounds go straight to sfx/, desktop icons to icons/. The
// archive also holds a manifest of every file written, which the game checks its media against
// at start.
class MediaOutput {
public:
    explicit MediaOutput(const std::string& runDir);
    ~MediaOutput();

    // A path to write an archive file to (base name only, e.g. "wall.jpg"). Each name
    // may be claimed once; the file must exist when finish() runs.
    std::string archivePath(const std::string& name);
    // A path under sfx/ to write a sound to (e.g. "shotgun2.wav").
    std::string soundPath(const std::string& name);
    // A path under icons/ for the desktop icon of that size: "icons/gorvane-48.png".
    std::string iconPath(int size);

    // False when the run directory could not be prepared (the reason is on stderr).
    bool ready() const { return device_ != nullptr; }

    // A NULL-driver device for Irrlicht's image writers and loaders.
    irr::IrrlichtDevice* device() const { return device_; }
    irr::video::IVideoDriver* driver() const { return device_->getVideoDriver(); }

    // Packs the staged files (sorted by name) and then the manifest into media.zip, each with
    // the same fixed date, time and mode: the same bytes on every run, whatever the time zone,
    // umask or locale. False with a message on stderr on any failure.
    bool finish();

private:
    // Lists every staged file, then every sound, in name order; false when one is unreadable.
    bool writeManifest(const std::vector<std::string>& archiveNames);

    std::string runDir_;
    std::string stageDir_;
    std::vector<std::string> archiveNames_;
    std::vector<std::string> soundNames_;
    irr::IrrlichtDevice* device_;
};

// One entry per kind of media; each writes its files through the output.
void generateImages(MediaOutput& out);
void generateFonts(MediaOutput& out);
void generateMeshes(MediaOutput& out);
void generateSounds(MediaOutput& out);
