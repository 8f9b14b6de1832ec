/*
 * Turns a model into the text of a .x file, built up in one string and handed to the disk in a
 * single write at the end. Triangles without a bone go into the root frame's mesh; each bone then
 * becomes a frame nested in its parent's, holding the triangles tagged with its index. Bone pivots
 * and vertices arrive in model space and are made relative on the way out, the frame to its
 * parent's pivot and the vertices to their own. Animations come last and refer to the frames by
 * name.
 */
#include "XFileWriter.h"

#include "FileWriting.h"
#include "MeshPalette.h"

#include <cstdio>
#include <string>
#include <vector>

namespace mesh {

namespace {

// Fixed notation with six decimals, so anything that rounds below 0.000001 is written as zero. The
// buffer leaves 24 characters for the sign and whole digits; snprintf cuts off longer text.
std::string num(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(value));
    return text;
}

std::string triple(const vector3df& v, const char* sep) {
    return num(v.X) + sep + num(v.Y) + sep + num(v.Z);
}

// A bone without a parent hangs directly under the root frame, which sits at the origin.
vector3df parentPivot(const Model& model, const Bone& bone) {
    return bone.parent < 0 ? vector3df(0, 0, 0) : model.bones()[bone.parent].pivot;
}

// Identity rotation and scale, with the offset in the last row of the matrix.
std::string translationMatrix(const vector3df& t) {
    return "FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, " + triple(t, ",") + ",1;; }\n";
}

// The triangles of one bone (-1: the root) as a Mesh, vertices relative to the pivot.
std::string meshOf(const Model& model, int bone, const vector3df& pivot, const std::string& name) {
    std::vector<const Triangle*> tris;
    for (const Triangle& tri : model.triangles())
        if (tri.bone == bone)
            tris.push_back(&tri);
    // A bone without triangles gets no mesh, but frameOf still writes its frame, so its children
    // keep their place.
    if (tris.empty())
        return "";
    // Maps model materials to this mesh's own list: -1 means unused, 0 first marks a used one and
    // is then replaced by its final index. With four materials of which 3 and 1 are used, ordered
    // becomes {1, 3} and localOf {-1, 0, -1, 1}.
    std::vector<int> localOf(model.materials().size(), -1);
    for (const Triangle* tri : tris)
        localOf[tri->material] = 0;
    // Keep the model's material order inside every mesh.
    std::vector<int> ordered;
    for (size_t m = 0; m < model.materials().size(); ++m)
        if (localOf[m] >= 0) {
            localOf[m] = static_cast<int>(ordered.size());
            ordered.push_back(static_cast<int>(m));
        }

    const IndexedTriangles indexed = shareCorners(tris);
    const size_t vertexCount = indexed.vertices.size();
    std::string s = "Mesh " + name + " {\n" + std::to_string(vertexCount) + ";\n";
    // Entries are parted by ";," and the last one ends in ";;". The other lists below follow the
    // same pattern.
    for (size_t i = 0; i < vertexCount; ++i)
        s += triple(indexed.vertices[i]->pos - pivot, ";") + (i + 1 < vertexCount ? ";,\n" : ";;\n");
    // The normals share the vertices' indices, so the faces are written the same way twice.
    std::string faces = std::to_string(tris.size()) + ";\n";
    for (size_t t = 0; t < tris.size(); ++t)
        faces += "3;" + std::to_string(indexed.indices[3 * t]) + "," + std::to_string(indexed.indices[3 * t + 1]) +
                 "," + std::to_string(indexed.indices[3 * t + 2]) + (t + 1 < tris.size() ? ";,\n" : ";;\n");
    s += faces;
    s += "MeshNormals {\n" + std::to_string(vertexCount) + ";\n";
    for (size_t i = 0; i < vertexCount; ++i)
        s += triple(indexed.vertices[i]->normal, ";") + (i + 1 < vertexCount ? ";,\n" : ";;\n");
    s += faces + "}\n";
    const bool palette = !model.paletteTexture().empty();
    if (palette) {
        s += "MeshTextureCoords {\n" + std::to_string(vertexCount) + ";\n";
        for (size_t i = 0; i < vertexCount; ++i) {
            // One coordinate per vertex, looked up from its material alone, so the colour comes
            // from the palette texture.
            const vector2df uv = paletteUv(indexed.vertices.empty() ? 0 : indexed.vertexMaterials[i]);
            s += num(uv.X) + ";" + num(uv.Y) + (i + 1 < vertexCount ? ";,\n" : ";;\n");
        }
        s += "}\n";
    }
    s += "MeshMaterialList {\n" + std::to_string(ordered.size()) + ";\n" + std::to_string(tris.size()) + ";\n";
    // One index per triangle in the order of tris, which must stay the order of the faces above;
    // the index points into the materials written next.
    for (size_t t = 0; t < tris.size(); ++t)
        s += std::to_string(localOf[tris[t]->material]) + (t + 1 < tris.size() ? "," : ";;\n");
    for (int m : ordered) {
        // With a palette the texture carries the colour, so every material gets the same neutral
        // shade.
        const Colour c = palette ? Colour{kPaletteShade, kPaletteShade, kPaletteShade, 1.f}
                                 : model.materials()[m].colour;
        const std::string emissive = model.materials()[m].fullBright
                                         ? num(c.r) + ";" + num(c.g) + ";" + num(c.b)
                                         : std::string("0.0;0.0;0.0");
        s += "Material " + model.materials()[m].name + " {\n" + num(c.r) + ";" + num(c.g) + ";" + num(c.b) +
             ";" + num(c.a) + ";;\n0.0;\n0.0;0.0;0.0;;\n" + emissive + ";;\n";
        if (palette)
            s += "TextureFilename { \"" + model.paletteTexture() + "\"; }\n";
        s += "}\n";
    }
    s += "}\n}\n";
    return s;
}

std::string frameOf(const Model& model, int boneIndex) {
    const Bone& bone = model.bones()[boneIndex];
    // Both pivots are in model space, so their difference is the offset inside the parent: a pivot
    // at (1, 5, 0) under a parent at (1, 3, 0) gives (0, 2, 0).
    std::string s = "Frame " + bone.name + " {\n" + translationMatrix(bone.pivot - parentPivot(model, bone));
    s += meshOf(model, boneIndex, bone.pivot, bone.name + "Mesh");
    // Children are written before this frame's closing brace, which nests them so that they move
    // with it.
    for (size_t child = 0; child < model.bones().size(); ++child)
        if (model.bones()[child].parent == boneIndex)
            s += frameOf(model, static_cast<int>(child));
    return s + "}\n";
}

std::string animationOf(const Model& model, const Bone& bone) {
    // The name in braces must match the one frameOf gave the frame. Key type 0 is rotation.
    std::string s = "Animation Anim" + bone.name + " {\n{" + bone.name + "}\nAnimationKey {\n0;\n" +
                    std::to_string(bone.keys.size()) + ";\n";
    for (size_t k = 0; k < bone.keys.size(); ++k) {
        const FileQuaternion q = fileQuaternion(bone.keys[k].axis, bone.keys[k].degrees);
        // Four values per key, with w ahead of x, y and z.
        s += std::to_string(bone.keys[k].frame) + ";4;" + num(q.w) + "," + num(q.x) + "," + num(q.y) + "," +
             num(q.z) + (k + 1 < bone.keys.size() ? ";;,\n" : ";;;\n");
    }
    // Position keys hold the frame's offset: with rotation keys alone it would snap to 0.
    const vector3df offset = bone.pivot - parentPivot(model, bone);
    // Key type 2 is position; it repeats the rotation's frame numbers with the same offset each
    // time.
    s += "}\nAnimationKey {\n2;\n" + std::to_string(bone.keys.size()) + ";\n";
    for (size_t k = 0; k < bone.keys.size(); ++k)
        s += std::to_string(bone.keys[k].frame) + ";3;" + triple(offset, ",") +
             (k + 1 < bone.keys.size() ? ";;,\n" : ";;;\n");
    return s + "}\n}\n";
}

} // namespace

bool writeXFile(const Model& model, const std::string& path) {
    std::string s = "xof 0303txt 0032\n";
    s += "Frame Root {\n" + translationMatrix({0, 0, 0});
    s += meshOf(model, -1, {0, 0, 0}, "RootMesh");
    // Only bones without a parent start here; frameOf reaches the rest through them.
    for (size_t b = 0; b < model.bones().size(); ++b)
        if (model.bones()[b].parent < 0)
            s += frameOf(model, static_cast<int>(b));
    s += "}\n";
    bool animated = false;
    for (const Bone& bone : model.bones())
        animated = animated || !bone.keys.empty();
    // A model in which no bone has keys gets no animation set at all.
    if (animated) {
        s += "AnimationSet Cycle {\n";
        for (const Bone& bone : model.bones())
            if (!bone.keys.empty())
                s += animationOf(model, bone);
        s += "}\n";
    }
    return writeWholeFile(path, s);
}

} // namespace mesh
