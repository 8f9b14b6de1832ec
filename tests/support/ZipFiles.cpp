/*
 * Moves whole zip archives between disk and an in-memory map, so a caller can read one, change the
 * map and pack it again. Neither direction passes off a partial result as good: a failed read
 * gives an empty map, a failed write gives false.
 */
#include "ZipFiles.h"

#include <zip.h>

#include <cstdio>
#include <filesystem>

namespace testsupport {

ZipMembers readZip(const std::string& path) {
    ZipMembers members;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) {
        std::fprintf(stderr, "readZip: cannot open %s (libzip error %d)\n", path.c_str(), error);
        return members;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_file_t* file = zip_stat_index(archive, i, 0, &stat) == 0 ? zip_fopen_index(archive, i, 0) : nullptr;
        // The size is read only if the member opened, since otherwise stat may never have been
        // filled in. An empty member passes the check below by reading 0 of 0 bytes.
        std::string bytes(file ? stat.size : 0, '\0');
        if (!file || zip_fread(file, bytes.data(), bytes.size()) != static_cast<zip_int64_t>(bytes.size())) {
            std::fprintf(stderr, "readZip: cannot read member %lld of %s\n", static_cast<long long>(i), path.c_str());
            members.clear();
            if (file)
                zip_fclose(file);
            break;
        }
        zip_fclose(file);
        members[stat.name] = bytes;
    }
    zip_discard(archive);
    return members;
}

bool writeZip(const std::string& path, const ZipMembers& members) {
    std::error_code ignored;
    // ZIP_EXCL refuses an existing path, so the old file must go first; a failure further on
    // therefore leaves no earlier archive behind.
    std::filesystem::remove(path, ignored);
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!archive) {
        std::fprintf(stderr, "writeZip: cannot create %s (libzip error %d)\n", path.c_str(), error);
        return false;
    }
    for (const auto& member : members) {
        // libzip reads the buffers at zip_close, while `members` still holds them.
        zip_source_t* source = zip_source_buffer(archive, member.second.data(), member.second.size(), 0);
        // The archive takes over the source only when zip_file_add succeeds; until then it must be
        // freed here.
        if (!source || zip_file_add(archive, member.first.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            std::fprintf(stderr, "writeZip: cannot add %s: %s\n", member.first.c_str(), zip_strerror(archive));
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // A failed zip_close leaves the handle open, hence the discard.
    if (zip_close(archive) != 0) {
        std::fprintf(stderr, "writeZip: cannot write %s: %s\n", path.c_str(), zip_strerror(archive));
        zip_discard(archive);
        return false;
    }
    return true;
}

} // namespace testsupport
