// Every mesh of the game, written into the archive.
#include "B3dWriter.h"
#include "MediaOutput.h"
#include "MeshAssets.h"
#include "MeshPalette.h"
#include "XFileWriter.h"

#include <cstdio>
#include <functional>

namespace {

enum class Format { B3d, X };

struct MeshAsset {
    const char* name;
    Format format;
    // Holds plain builders as well as the lambdas that fix buildGib's index.
    std::function<mesh::Model()> build;
};

const MeshAsset kMeshes[] = {
    {"walls.b3d", Format::B3d, mesh::buildRoom},
    {"person.b3d", Format::B3d, mesh::buildPerson},
    {"interior.b3d", Format::B3d, mesh::buildInterior},
    {"duck.x", Format::X, mesh::buildDuck},
    {"demon.b3d", Format::B3d, mesh::buildDemon},
    {"shell.b3d", Format::B3d, mesh::buildShell},
    {"person_gib0.b3d", Format::B3d, [] { return mesh::buildGib(0); }},
    {"person_gib1.b3d", Format::B3d, [] { return mesh::buildGib(1); }},
    {"person_gib2.b3d", Format::B3d, [] { return mesh::buildGib(2); }},
};

} // namespace

void generateMeshes(MediaOutput& out) {
    for (const MeshAsset& asset : kMeshes) {
        // The mesh and its palette come from this one model, so their material indices agree.
        const mesh::Model model = asset.build();
        const std::string path = out.archivePath(asset.name);
        const bool written =
            asset.format == Format::B3d ? mesh::writeB3d(model, path) : mesh::writeXFile(model, path);
        // A failed mesh is reported and the loop goes on, so one failure does not stop the others.
        if (!written)
            std::fprintf(stderr, "mediagen: %s not generated\n", asset.name);
        // Only models that name a palette, such as the duck, get an image. This does not depend on
        // whether the mesh itself was written.
        if (!model.paletteTexture().empty())
            mesh::writePaletteImage(model, out.driver(), out.archivePath(model.paletteTexture()));
    }
}
