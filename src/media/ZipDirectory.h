#pragma once
// media.zip as the start-up check reads it, with libzip as its only parser: the archive's
// bytes, read once into memory, are judged here and nowhere else; every member the game loads
// is found and inflated from them, once; the game is then served those bytes (JudgedArchive).
//
// Before libzip is asked, the archive's tail is looked at where libzip looks (EndRecordScan):
// libzip tries every end record it finds there and reads the whole directory each one points
// at, and behind a zip64 locator it allocates for whatever directory the zip64 end record
// claims. So an archive with a zip64 locator before any candidate, more than one end record,
// a directory that holds other than the number of members its end record claims, more than
// the cap, or one name twice, is refused at once. Names are looked up as the engine looks up
// a mounted archive's files ignoring case and folders; two members that fold to the same
// name refuse the archive, since no lookup could tell them apart.
//
// libzip's own reading of a directory costs time and memory in what each entry carries (it
// copies every name and comment, and with its consistency check merges each member's local
// and central extra fields pair by pair). So before libzip is asked, the directory and each
// member's local header are walked here, and an entry whose name, extra fields or comment is
// longer than a member of the game's media could need is refused: with the cap on members,
// that bounds what libzip is given to read.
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

    // The longest name (bytes, folders included), extra field area (in either header) and
    // comment an entry may have. mediagen writes names of a few dozen bytes and neither extra
    // fields nor comments; zip tools add a time stamp and owner (Info-ZIP: 28 bytes), NTFS
    // times (36) or alignment padding, and a one-line comment at most.
    static constexpr uint32_t kMaxNameBytes = 255;
    static constexpr uint32_t kMaxExtraBytes = 256;
    static constexpr uint32_t kMaxCommentBytes = 256;

    // Opens the archive held in `bytes`, which must outlive the directory (libzip reads them
    // in place). Null when it cannot be used, with what is wrong with it in *problem, in
    // words for the player ("its directory is damaged").
    static std::unique_ptr<ZipDirectory> open(const std::string& bytes, uint32_t maxMembers, std::string* problem);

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
