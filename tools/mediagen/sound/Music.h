#pragma once
#include <string>

// Composes and renders the game's looping music and writes it as Ogg Vorbis.
// False with a message on stderr on failure.
bool writeMusic(const std::string& path);
