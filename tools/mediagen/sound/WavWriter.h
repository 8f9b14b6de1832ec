#pragma once
#include <string>
#include <vector>

// Writes mono 16-bit PCM at 44.1 kHz with the plain 44-byte RIFF header. Samples are
// floats in [-1, 1]; anything beyond is clipped. False with a message on stderr on failure.
bool writeWav(const std::string& path, const std::vector<float>& samples);
