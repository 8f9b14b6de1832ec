#pragma once
// Numbers in the files we write are little-endian, whatever the byte order of the machine
// that writes them: assembled byte by byte, never copied from memory.
#include <cstdint>
#include <cstring>
#include <vector>

namespace le {

inline void put16(std::vector<unsigned char>& out, std::uint16_t value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

inline void set32(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline void put32(std::vector<unsigned char>& out, std::uint32_t value) {
    out.resize(out.size() + 4);
    set32(out.data() + out.size() - 4, value);
}

// IEEE single precision, as every platform we build for stores it.
inline void putFloat(std::vector<unsigned char>& out, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put32(out, bits);
}

} // namespace le
