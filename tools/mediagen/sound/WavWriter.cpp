/*
 * Builds the whole file in memory, header first and then the samples, and hands it over in one
 * call, whose result is returned.
 */
#include "WavWriter.h"

#include "FileWriting.h"
#include "LittleEndian.h"
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr std::uint16_t kChannels = 1;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;

void putTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

} // namespace

bool writeWav(const std::string& path, const std::vector<float>& samples) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * kBlockAlign);
    std::vector<unsigned char> bytes;
    bytes.reserve(44 + dataBytes);
    putTag(bytes, "RIFF");
    // The size counts what follows this field, the 44-byte header less its first 8 bytes: 100
    // samples make 200 data bytes and 236 here.
    le::put32(bytes, 36 + dataBytes);
    putTag(bytes, "WAVE");
    putTag(bytes, "fmt ");
    le::put32(bytes, 16);
    le::put16(bytes, 1); // PCM
    le::put16(bytes, kChannels);
    le::put32(bytes, synth::kSampleRate);
    le::put32(bytes, synth::kSampleRate * kBlockAlign);
    le::put16(bytes, kBlockAlign);
    le::put16(bytes, kBitsPerSample);
    putTag(bytes, "data");
    le::put32(bytes, dataBytes);
    for (float sample : samples) {
        // Scaling by 32767 keeps both ends within 16 bits: 1 becomes 32767 and -1 becomes -32767.
        const long value = std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
        le::put16(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
    }

    return writeWholeFile(path, bytes);
}
