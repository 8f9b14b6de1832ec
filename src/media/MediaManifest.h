#pragma once
// The list of generated media files with their sizes and CRC-32s, stored in media.zip as
// "manifest.txt". mediagen writes it; the game checks its media against it at start.
// One line per file: "<name> <size in bytes> <CRC-32 as 8 hex digits>"; lines starting
// with '#' are comments. Archive members are named as in the archive ("walls.b3d"),
// sound files by the path the game plays them by ("sfx/shotgun2.wav").
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MediaManifest {
public:
    struct Entry {
        std::string name;
        uint64_t size = 0; // bytes
        uint32_t crc = 0;  // zlib's CRC-32
    };

    static constexpr const char* kFileName = "manifest.txt";
    static constexpr const char* kSoundFolder = "sfx/";

    // zlib's CRC-32 of the bytes.
    static uint32_t crcOf(const void* data, size_t size);
    static uint32_t crcOf(const std::string& bytes) { return crcOf(bytes.data(), bytes.size()); }

    // Adds a file by its contents; the name must hold no white space.
    void add(const std::string& name, const std::string& bytes);
    // The file's text: the entries in the order they were added.
    std::string text() const;

    // Reads a manifest's text, replacing the entries. False on the first line that is not
    // "name size crc", a name listed twice or no entry at all, with the reason in *error.
    bool parse(const std::string& text, std::string* error);

    const std::vector<Entry>& entries() const { return entries_; }
    // Whether the entry names a file of sfx/ rather than an archive member.
    static bool isSound(const Entry& entry);

private:
    std::vector<Entry> entries_;
};
