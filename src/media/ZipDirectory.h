#pragma once
// media.zip as the game reads it, with libzip as its only parser: the start-up check judges
// the members through this, and the game's archive serves them through the same open
// archive, so both see the same members, found the same way.
//
// Before libzip is asked, the archive's tail is looked at: libzip tries every end record it
// finds there and reads the whole directory each one points at, so an archive with more than
// one end record, or whose directory holds other than the number of members its end record
// claims, or more than the cap, is refused at once. Names are looked up as the engine looks
// up a mounted archive's files ignoring case and folders; two members that fold to the same
// name refuse the archive, since no lookup could tell them apart.
#include "BoundedRead.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

struct zip;

class ZipDirectory {
public:
    ~ZipDirectory();
    ZipDirectory(const ZipDirectory&) = delete;
    ZipDirectory& operator=(const ZipDirectory&) = delete;

    // Opens the archive on fd (a regular file of fileBytes bytes), taking fd over in every
    // case. Null when it cannot be used, with what is wrong with it in *problem, in words for
    // the player ("its directory is damaged").
    static std::unique_ptr<ZipDirectory> open(int fd, uint64_t fileBytes, uint32_t maxMembers, std::string* problem);

    // A name as the engine looks it up with case and folders ignored: '\' is a folder
    // separator too, letters are lower-cased (ASCII, as the engine does), and only what
    // follows the last separator counts. Empty for a folder ("fonts/").
    static std::string lookupKey(const std::string& name);

    // The member the game finds under that name, and its size as the directory gives it;
    // false when there is none.
    bool find(const std::string& name, uint64_t* member, uint64_t* size) const;

    // Reads the member through a small buffer, never past limit + 1 bytes; libzip inflates
    // what is really there and checks the member's own CRC at its end. Errors are in words
    // for the player, after the member's name ("is damaged").
    using Sink = std::function<void(const char* bytes, size_t n)>;
    BoundedRead read(uint64_t member, uint64_t limit, const Sink& sink, bool (*stop)()) const;

private:
    explicit ZipDirectory(zip* archive) : archive_(archive) {}

    zip* archive_;
    std::map<std::string, uint64_t> members_; // lookupKey -> libzip's index
};
