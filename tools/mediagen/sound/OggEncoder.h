#pragma once
#include <string>
#include <vector>

// Encodes 44.1 kHz float audio to an Ogg Vorbis file (variable bit rate). channels holds
// one equally long sample vector per channel (1 or 2). The stream serial is fixed, so the
// same samples give the same bytes. False with a message on stderr on failure.
bool writeOggVorbis(const std::string& path, const std::vector<std::vector<float>>& channels,
                    float quality);
