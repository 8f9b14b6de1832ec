#pragma once
// Checks the media against the manifest that mediagen stores in the archive, before the game
// window opens: a cut or missing mesh or font can hang or crash the engine's loaders, and a
// missing picture leaves a thing invisible without a word. A damaged archive stops the game;
// a damaged sound only silences that sound.
#include <string>
#include <vector>

class MediaManifest;

class MediaCheck {
public:
    // A sound file that is missing or differs from the manifest.
    struct BadSound {
        std::string name; // as the game plays it, e.g. "sfx/shotgun2.wav"
        std::string line; // one line for errlog.txt naming the file
    };

    // archivePath: the media archive ("media.zip"); soundFolder: the folder of the sound
    // files ("sfx"), which the manifest lists as "sfx/<file>".
    MediaCheck(std::string archivePath, std::string soundFolder);

    // Reads every member the manifest lists through the engine's own zip reader (on a NULL
    // device of its own, so no window opens), then every sound file. False when the archive
    // cannot be used; problem() then holds the one line for the player.
    bool run();

    // Names the archive, the first bad member in manifest order and what to do.
    const std::string& problem() const { return problem_; }
    // Filled by a run() that returned true; in manifest order.
    const std::vector<BadSound>& badSounds() const { return badSounds_; }

private:
    bool failArchive(const std::string& what);
    void checkSounds(const MediaManifest& manifest);

    std::string archivePath_;
    std::string soundFolder_;
    std::string problem_;
    std::vector<BadSound> badSounds_;
};
