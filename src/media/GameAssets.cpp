/*
 * Holds the table of media the game loads, each entry with its kind, its name and whether start-up
 * loads it. Start-up walks all() from top to bottom and picks the engine call by kind, so the
 * order of the rows is the order of loading. names() gives the same rows as bare names, whatever
 * their kind.
 */
#include "GameAssets.h"

namespace {

using Kind = GameAssets::Kind;
// Spells out the table's preload column. Start-up has a load call for meshes, textures and fonts;
// kPreload on an image, a sound or a referenced file would load nothing there.
constexpr bool kPreload = true, kOnUse = false;

// Preloaded first, in the order that fills the engine's caches; then what is loaded on first
// use; then the sounds; then what the engine loads on behalf of a mesh or font.
const std::vector<GameAssets::Asset> kAssets = {
    {Kind::Mesh, kPreload, "walls.b3d"},
    {Kind::Mesh, kPreload, "person.b3d"},
    {Kind::Mesh, kPreload, "duck.x"},
    {Kind::Mesh, kPreload, "demon.b3d"},
    {Kind::Texture, kPreload, "splatscreen.png"},
    {Kind::Font, kPreload, "scorefont.xml"},
    {Kind::Font, kPreload, "smallfont.xml"},
    {Kind::Texture, kPreload, "bar.png"},
    {Kind::Texture, kPreload, "wall3.jpg"},
    {Kind::Texture, kPreload, "intro.png"},
    {Kind::Texture, kPreload, "bang.tga"},
    {Kind::Font, kPreload, "font1.bmp"},
    {Kind::Mesh, kPreload, "shell.b3d"},
    {Kind::Texture, kPreload, "blood_dark.tga"},
    {Kind::Texture, kPreload, "bloodstain0.tga"},
    {Kind::Texture, kPreload, "bloodstain1.tga"},
    {Kind::Texture, kPreload, "bloodstain2.tga"},
    {Kind::Mesh, kPreload, "person_gib0.b3d"},
    {Kind::Mesh, kPreload, "person_gib1.b3d"},
    {Kind::Mesh, kPreload, "person_gib2.b3d"},
    {Kind::Texture, kPreload, "tubing0.tga"},
    {Kind::Texture, kPreload, "tubing1.tga"},
    {Kind::Texture, kPreload, "blood.tga"},
    {Kind::Texture, kPreload, "feather.tga"},
    {Kind::Texture, kPreload, "spider.tga"},

    {Kind::Mesh, kOnUse, "interior.b3d"},
    {Kind::Texture, kOnUse, "wall.jpg"},
    {Kind::Texture, kOnUse, "grass.jpg"},
    {Kind::Texture, kOnUse, "crosshair.tga"},
    {Kind::Texture, kOnUse, "shell.png"},
    {Kind::Texture, kOnUse, "shell2.png"},
    {Kind::Image, kOnUse, "icon16.png"},
    {Kind::Image, kOnUse, "icon32.png"},
    {Kind::Image, kOnUse, "icon48.png"},

    {Kind::Sound, kOnUse, "sfx/shotgun2.wav"},
    {Kind::Sound, kOnUse, "sfx/shotgunempty.wav"},
    {Kind::Sound, kOnUse, "sfx/chaching.wav"},
    {Kind::Sound, kOnUse, "sfx/shells.wav"},
    {Kind::Sound, kOnUse, "sfx/squelch0.wav"},
    {Kind::Sound, kOnUse, "sfx/squelch2.wav"},
    {Kind::Sound, kOnUse, "sfx/squawk.wav"},
    {Kind::Sound, kOnUse, "sfx/demon0.wav"},
    {Kind::Sound, kOnUse, "sfx/demon1.wav"},
    {Kind::Sound, kOnUse, "sfx/demondie.wav"},
    {Kind::Sound, kOnUse, "sfx/funtime.ogg"},

    {Kind::Referenced, kOnUse, "duckpalette.png"}, // duck.x
    {Kind::Referenced, kOnUse, "scorefont0.png"},  // scorefont.xml
    {Kind::Referenced, kOnUse, "smallfont0.png"},  // smallfont.xml
};

} // namespace

// Hands out the table itself, not a copy, so the reference stays good while the program runs. The
// table is filled during static initialization: call this from main() onwards, not from another
// file's static objects.
const std::vector<GameAssets::Asset>& GameAssets::all() { return kAssets; }

// Builds a new list at each call, in the table's order. Sounds keep their sfx/ prefix, and a name
// entered twice in the table would come out twice.
std::vector<std::string> GameAssets::names() {
    std::vector<std::string> names;
    for (const Asset& asset : kAssets)
        names.push_back(asset.name);
    return names;
}
