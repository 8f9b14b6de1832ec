/*
 * Turns the list of media files into text and back, and computes the CRC-32 values in it. add()
 * appends an entry made from a file's bytes, text() writes the entries in their order, one to a
 * line, and parse() replaces them with what a text lists. A parse() that fails sets the error and
 * leaves no entries behind.
 */
#include "MediaManifest.h"

#include <zlib.h>

#include <cinttypes>
#include <cstdio>
#include <set>
#include <sstream>

uint32_t MediaManifest::crcOf(const void* data, size_t size) {
    // zlib takes at most a uInt at a time.
    uLong crc = crc32(0L, Z_NULL, 0);
    const Bytef* bytes = static_cast<const Bytef*>(data);
    while (size > 0) {
        // Each call carries on from the CRC so far, so the split does not alter the result: 3 GiB
        // goes in as three chunks of 1 GiB.
        const uInt chunk = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        size -= chunk;
    }
    return static_cast<uint32_t>(crc);
}

void MediaManifest::add(const std::string& name, const std::string& bytes) {
    entries_.push_back({name, bytes.size(), crcOf(bytes)});
}

std::string MediaManifest::text() const {
    std::string text = "# Gorvane media: name, size in bytes, CRC-32\n";
    // Room enough for any entry: at most 20 digits of size and 8 of CRC, with separators. The name
    // is joined outside it, so its length does not matter.
    char line[64];
    for (const Entry& entry : entries_) {
        std::snprintf(line, sizeof line, " %" PRIu64 " %08" PRIx32 "\n", entry.size, entry.crc);
        text += entry.name + line;
    }
    return text;
}

bool MediaManifest::parse(const std::string& text, std::string* error) {
    entries_.clear();
    std::set<std::string> names;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        // A comment may be indented: a name starting with '#' could not be written back.
        const size_t first = line.find_first_not_of(" \t\r\v\f");
        if (line.empty() || (first != std::string::npos && line[first] == '#'))
            continue;
        std::istringstream fields(line);
        Entry entry;
        std::string size, crc, extra;
        fields >> entry.name >> size >> crc;
        // Exactly three fields pass, so a name with a space in it is refused. The limits of 15
        // decimal digits and 8 hex digits keep the conversions below from throwing or losing bits.
        const bool wellFormed = !crc.empty() && !(fields >> extra) &&
                                size.find_first_not_of("0123456789") == std::string::npos &&
                                size.size() <= 15 && crc.size() == 8 &&
                                crc.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        if (!wellFormed) {
            *error = "line " + std::to_string(number) + " is not \"name size crc\"";
            entries_.clear();
            return false;
        }
        if (!names.insert(entry.name).second) {
            *error = entry.name + " is listed twice";
            entries_.clear();
            return false;
        }
        entry.size = std::stoull(size);
        entry.crc = static_cast<uint32_t>(std::stoul(crc, nullptr, 16));
        entries_.push_back(entry);
    }
    if (entries_.empty()) {
        *error = "it lists no file";
        return false;
    }
    return true;
}

bool MediaManifest::isSound(const Entry& entry) {
    // A name shorter than the prefix compares unequal, so it needs no length check.
    return entry.name.compare(0, std::string(kSoundFolder).size(), kSoundFolder) == 0;
}
