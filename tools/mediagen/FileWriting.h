#pragma once
// Every generated file is assembled in memory and written here in one go, so a failed
// write is reported the same way for all of them.
#include <string>
#include <vector>

// Writes the bytes to path, replacing any file there. False with a message on stderr
// when the file cannot be opened, written or closed.
bool writeWholeFile(const std::string& path, const void* data, std::size_t size);
inline bool writeWholeFile(const std::string& path, const std::string& text) {
    return writeWholeFile(path, text.data(), text.size());
}
inline bool writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    return writeWholeFile(path, bytes.data(), bytes.size());
}
