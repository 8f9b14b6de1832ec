#pragma once
// Every media file the game loads, in one table. The start-up preload walks the preloaded
// rows in their order; the media check requires every row to be listed in the manifest and
// whole, since a file the game loads later is as fatal to lose as one it preloads. A new
// asset is a new row in GameAssets.cpp; a unit test holds the table to the names in src/
// and to the pictures the engine loads for the meshes and fonts.
#include <cstdint>
#include <string>
#include <vector>

class GameAssets {
public:
    enum class Kind {
        Mesh,       // the scene manager's getMesh
        Texture,    // the video driver's getTexture
        Font,       // the GUI environment's getFont
        Image,      // the video driver's createImageFromFile (the window's icons)
        Sound,      // read from sfx/ by the check, played from those bytes by the sound engine
        Referenced, // a picture a mesh or a font names: the engine loads it with them
    };
    struct Asset {
        Kind kind;
        bool preload; // loaded at start, in table order
        const char* name; // the archive member ("walls.b3d"), or "sfx/<file>" for a sound
    };

    // The largest a media file of the game may be, in bytes, with room for growth: twice the
    // largest file mediagen writes (a test holds it there). A manifest that claims more is
    // damaged, and no file is read past it.
    static constexpr uint64_t kMaxFileBytes = 2u << 20;
    // The most members media.zip may hold; mediagen writes a few dozen (a test holds it to
    // at most a tenth of this). libzip's time to open an archive grows with the count.
    static constexpr uint32_t kMaxArchiveMembers = 1000;
    // The largest media.zip may be: it is read whole into memory before anything is judged.
    // mediagen writes under a megabyte (a test holds it to at most a tenth of this).
    static constexpr uint64_t kMaxArchiveBytes = 16u << 20;
    // The most bytes all the files the game loads may hold together, as the manifest gives
    // them: what the check keeps in memory to serve. mediagen writes under 3 MB (a test holds
    // it to at most a quarter of this).
    static constexpr uint64_t kMaxMediaBytes = 16u << 20;

    static const std::vector<Asset>& all();
    // The names of all(), as the manifest lists them.
    static std::vector<std::string> names();
};
