#pragma once
// Judges the media before the game loads any of them. media.zip is opened once and read whole
// into memory, never past a cap; libzip opens those bytes with its consistency checks
// (ZipDirectory); then every file the game loads is inflated through a small buffer, never
// past a fixed cap, and compared with the manifest that mediagen stores in the archive. Each
// sound file is read once, the same way. A damaged archive stops the game; a damaged sound
// only silences that sound. The bytes judged are kept, and the game is served those
// (JudgedArchive, and the sound engine), never media.zip or sfx/ again and never through the
// engine's own zip reader. The check polls QuitSignals and gives up at once when one has
// arrived.
#include "MediaManifest.h"
#include "ZipDirectory.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class MediaCheck {
public:
    // An archive member as it was judged: the manifest's entry, and the bytes read, which
    // have the entry's size and CRC-32.
    struct JudgedMember {
        MediaManifest::Entry entry;
        std::string bytes;
    };

    // A sound file that is missing or differs from the manifest.
    struct BadSound {
        std::string name; // as the game plays it, e.g. "sfx/shotgun2.wav"
        std::string line; // one line for errlog.txt naming the file
    };

    // archivePath: the media archive ("media.zip"); soundFolder: the folder of the sound
    // files ("sfx"), which the manifest lists as "sfx/<file>". required: what the game loads,
    // named as in the manifest (GameAssets::names() for the game); maxFileBytes: no file may
    // be larger.
    MediaCheck(std::string archivePath, std::string soundFolder, std::vector<std::string> required,
               uint64_t maxFileBytes);
    // The game's own needs: GameAssets.
    MediaCheck(std::string archivePath, std::string soundFolder);

    // False when the archive cannot be used (problem() holds the one line for the player)
    // or when a quit signal arrived (interrupted()).
    bool run();

    // Names the archive, the first bad file in manifest order and what to do.
    const std::string& problem() const { return problem_; }
    // A quit signal ended the check early; nothing was judged.
    bool interrupted() const { return interrupted_; }
    // Filled by a run() that returned true; in manifest order.
    const std::vector<BadSound>& badSounds() const { return badSounds_; }

    // After a run() that returned true: the members judged in the archive, in manifest order,
    // each with the bytes that were judged. The game is served exactly these, from memory:
    // media.zip is closed by the time run() returns, and whatever becomes of it later
    // changes nothing. takeJudged() gives none after a failed run, or a second time.
    const std::vector<JudgedMember>& judged() const { return judged_; }
    std::vector<JudgedMember> takeJudged() { return std::exchange(judged_, {}); }
    const std::string& archivePath() const { return archivePath_; }
    // After a run() that returned true: the sound files that passed, named as the game plays
    // them ("sfx/shotgun2.wav"), each with the bytes that were judged; the others are in
    // badSounds(). takeSounds() gives none a second time.
    const std::vector<JudgedMember>& sounds() const { return sounds_; }
    std::vector<JudgedMember> takeSounds() { return std::exchange(sounds_, {}); }

    // For tests: called once media.zip has been read into memory, before any of it is judged,
    // so that a test can change the file there and show that nothing changes what is judged.
    static void (*afterArchiveRead)();

private:
    bool failArchive(const std::string& what);
    // Reads media.zip whole into *bytes; false when it cannot (problem_ says why).
    bool readArchive(std::string* bytes);
    std::string judgeArchive(const ZipDirectory& archive, MediaManifest* manifest);
    std::string judgeManifest(const MediaManifest& manifest) const;
    void checkSounds(const MediaManifest& manifest);
    bool required(const std::string& name) const;

    std::string archivePath_;
    std::string soundFolder_;
    std::vector<std::string> required_;
    uint64_t maxFileBytes_;
    std::string problem_;
    bool interrupted_ = false;
    std::vector<BadSound> badSounds_;
    std::vector<JudgedMember> judged_;
    std::vector<JudgedMember> sounds_;
};
