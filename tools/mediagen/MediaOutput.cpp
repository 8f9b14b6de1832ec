/*
 * Collects generated media and packs them into a zip archive. Generators ask for paths, and each
 * request for an archive file or a sound also records its name. finish() then checks that the
 * claimed archive files exist, writes a manifest of them and the sounds into the stage folder, and
 * packs the stage into a temporary zip that is renamed at the end. The constructor must have
 * succeeded, as ready() tells, before any of this is used.
 */
#include "MediaOutput.h"

#include "FileWriting.h"
#include "media/MediaManifest.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// Every member gets the same DOS date and time and the same attributes, set as stored: a time
// given as time_t would go through the local time zone, and a file's own mode through the umask.
constexpr zip_uint16_t kDosDate = (2020 - 1980) << 9 | 1 << 5 | 1; // 2020-01-01
constexpr zip_uint16_t kDosTime = 0;                                // 00:00:00
// The leading 0100000 marks a regular file and 0644 is rw-r--r--. Zip keeps the Unix mode in the
// upper 16 bits of the external attributes, hence the shift where it is used.
constexpr zip_uint32_t kUnixRegularFile0644 = 0100644;

// An empty file counts as read. Copying no characters sets the fail bit on the string stream, not
// on the input, and only the input is checked.
bool readWhole(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream whole;
    whole << in.rdbuf();
    *bytes = whole.str();
    return in.is_open() && !in.bad();
}
} // namespace

// Each step runs only if the one before it worked. The device comes last, so a null device_ stands
// for any failure.
MediaOutput::MediaOutput(const std::string& runDir)
    : runDir_(runDir), stageDir_(runDir + "/.mediagen-stage"), device_(nullptr) {
    std::error_code error;
    fs::create_directories(runDir_ + "/sfx", error);
    if (!error)
        fs::create_directories(runDir_ + "/icons", error);
    // Files left by an earlier run would otherwise pass finish()'s check as if they had been
    // written in this one.
    if (!error)
        fs::remove_all(stageDir_, error);
    if (!error)
        fs::create_directories(stageDir_, error);
    if (error) {
        std::fprintf(stderr, "mediagen: cannot prepare the run directory %s: %s\n", runDir_.c_str(),
                     error.message().c_str());
        return;
    }
    irr::SIrrlichtCreationParameters params;
    params.DriverType = irr::video::EDT_NULL;
    params.LoggingLevel = irr::ELL_WARNING;
    device_ = irr::createDeviceEx(params);
    if (!device_)
        std::fprintf(stderr, "mediagen: cannot create Irrlicht's NULL device\n");
}

MediaOutput::~MediaOutput() {
    if (!device_)
        return; // never got going: leave whatever is in the run directory alone
    device_->drop();
    // A destructor cannot report failure, and the overload that takes an error code does not throw
    // one.
    std::error_code ignored;
    fs::remove_all(stageDir_, ignored);
}

// A clash is only reported: the path is returned all the same, but the name is not listed again,
// so the archive gets one entry per name.
std::string MediaOutput::archivePath(const std::string& name) {
    if (name == MediaManifest::kFileName)
        std::fprintf(stderr, "mediagen: %s is the manifest's name\n", name.c_str());
    else if (std::find(archiveNames_.begin(), archiveNames_.end(), name) != archiveNames_.end())
        std::fprintf(stderr, "mediagen: %s is generated twice\n", name.c_str());
    else
        archiveNames_.push_back(name);
    return stageDir_ + "/" + name;
}

// Asking twice for the same sound is allowed; writeManifest() does so itself to find the file
// again.
std::string MediaOutput::soundPath(const std::string& name) {
    if (std::find(soundNames_.begin(), soundNames_.end(), name) == soundNames_.end())
        soundNames_.push_back(name);
    return runDir_ + "/sfx/" + name;
}

bool MediaOutput::writeManifest(const std::vector<std::string>& archiveNames) {
    MediaManifest manifest;
    // Sorted as a copy, so the manifest does not depend on the order in which generators ran.
    std::vector<std::string> sounds = soundNames_;
    std::sort(sounds.begin(), sounds.end());
    std::string bytes;
    for (const std::string& name : archiveNames) {
        if (!readWhole(stageDir_ + "/" + name, &bytes)) {
            std::fprintf(stderr, "mediagen: %s was claimed but cannot be read\n", name.c_str());
            return false;
        }
        manifest.add(name, bytes);
    }
    for (const std::string& name : sounds) {
        if (!readWhole(soundPath(name), &bytes)) {
            std::fprintf(stderr, "mediagen: sfx/%s cannot be read\n", name.c_str());
            return false;
        }
        // The folder prefix keeps a sound apart from an archive file of the same name.
        manifest.add(MediaManifest::kSoundFolder + name, bytes);
    }
    return writeWholeFile(stageDir_ + "/" + MediaManifest::kFileName, manifest.text());
}

// Icons are not recorded, so the manifest does not list them.
std::string MediaOutput::iconPath(int size) { return runDir_ + "/icons/gorvane-" + std::to_string(size) + ".png"; }

bool MediaOutput::finish() {
    std::vector<std::string> names = archiveNames_;
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        if (!fs::exists(stageDir_ + "/" + name)) {
            std::fprintf(stderr, "mediagen: %s was claimed but never written\n", name.c_str());
            return false;
        }
    if (!writeManifest(names))
        return false;
    names.push_back(MediaManifest::kFileName); // packed last, after what it lists

    const std::string zipPath = runDir_ + "/media.zip";
    const std::string tmpPath = zipPath + ".tmp";
    fs::remove(tmpPath);
    int error = 0;
    zip_t* archive = zip_open(tmpPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        std::fprintf(stderr, "mediagen: cannot create %s (libzip error %d)\n", tmpPath.c_str(), error);
        return false;
    }
    for (const std::string& name : names) {
        const std::string path = stageDir_ + "/" + name;
        // The source only names the file. libzip reads it in zip_close, so the staged files must
        // stay in place until then. Start 0 and length -1 mean the whole file.
        zip_source_t* source = zip_source_file(archive, path.c_str(), 0, -1);
        zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            std::fprintf(stderr, "mediagen: cannot add %s: %s\n", name.c_str(), zip_strerror(archive));
            // A source belongs to the archive only once it has been added; until then it must be
            // freed here.
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        if (zip_set_file_compression(archive, index, ZIP_CM_DEFLATE, 9) != 0 ||
            zip_file_set_dostime(archive, index, kDosTime, kDosDate, 0) != 0 ||
            zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, kUnixRegularFile0644 << 16) != 0) {
            std::fprintf(stderr, "mediagen: cannot set up %s: %s\n", name.c_str(), zip_strerror(archive));
            zip_discard(archive);
            return false;
        }
    }
    // The compressing and writing happen in this call, so a full disk shows up here. On failure
    // the archive stays open and has to be discarded.
    if (zip_close(archive) != 0) {
        std::fprintf(stderr, "mediagen: cannot write %s: %s\n", tmpPath.c_str(), zip_strerror(archive));
        zip_discard(archive);
        return false;
    }
    std::error_code renameError;
    // Up to this point an existing media.zip is untouched, so a failed run leaves the previous
    // archive in place.
    fs::rename(tmpPath, zipPath, renameError);
    if (renameError) {
        std::fprintf(stderr, "mediagen: cannot move %s into place: %s\n", tmpPath.c_str(),
                     renameError.message().c_str());
        return false;
    }
    return true;
}
