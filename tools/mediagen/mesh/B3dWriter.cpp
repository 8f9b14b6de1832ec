/*
 * Serialises a mesh model into nested B3D chunks in memory and writes the file in one go at the
 * end. The model is checked first, so an unfit one is refused before any output exists. Brushes
 * come first, then a root node holding the mesh, the animation header and the bone tree. Vertices
 * are numbered in the order they are written, and both the triangle chunks and the bone weights
 * refer to those numbers, so the three passes must walk the material groups in the same order.
 */
#include "B3dWriter.h"

#include "FileWriting.h"
#include "LittleEndian.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace mesh {

namespace {

// Chunk writer, little-endian on every host; open() leaves room for the length that close() fills in.
class ChunkBuffer {
public:
    // Chunks nest, so each open() needs its own close(), innermost first. The stack keeps offsets
    // instead of pointers because the byte vector moves as it grows.
    void open(const char tag[4]) {
        raw(tag, 4);
        starts_.push_back(bytes_.size());
        i32(0);
    }
    // The length leaves out the tag and the length field itself: a KEYS chunk with one rotation
    // key holds 4 + 4 + 16 bytes and gets 24.
    void close() {
        const size_t start = starts_.back();
        starts_.pop_back();
        le::set32(&bytes_[start], static_cast<uint32_t>(bytes_.size() - start - 4));
    }
    void i32(int32_t value) { le::put32(bytes_, static_cast<uint32_t>(value)); }
    void f32(float value) { le::putFloat(bytes_, value); }
    void vec(const vector3df& v) {
        f32(v.X);
        f32(v.Y);
        f32(v.Z);
    }
    // The extra byte is the terminating zero, which is how a reader finds the end of the string.
    void str(const std::string& s) { raw(s.c_str(), s.size() + 1); }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

private:
    void raw(const void* data, size_t size) {
        const size_t end = bytes_.size();
        bytes_.resize(end + size);
        std::memcpy(bytes_.data() + end, data, size);
    }
    std::vector<unsigned char> bytes_;
    std::vector<size_t> starts_;
};

// Flag values are bits, joined with | where a chunk needs several. They announce which fields
// follow, so a flag and the code writing its fields must change together.
constexpr int32_t kVertexHasNormals = 1;
constexpr int32_t kVertexHasColours = 2;
constexpr int32_t kBrushFullBright = 1;
constexpr int32_t kBrushVertexColours = 2;
constexpr int32_t kKeysRotation = 4;
constexpr int32_t kBrushBlendMultiply = 1;
constexpr float kFramesPerSecond = 25.f; // the engine ignores it; kept for other readers

// Position, scale, rotation is the fixed order of a node's header. Only the position varies; scale
// stays 1 and the rotation is none.
void writeIdentityTransform(ChunkBuffer& out, const vector3df& position) {
    out.vec(position);
    out.vec({1.f, 1.f, 1.f});
    out.f32(1.f); // w, x, y, z
    out.f32(0.f);
    out.f32(0.f);
    out.f32(0.f);
}

// Writes one bone and, by recursion, everything below it. The children go out before the node's
// own close(), because nesting is the only record of parenthood in the file.
void writeBoneNode(ChunkBuffer& out, const Model& model, int boneIndex,
                   const std::vector<std::vector<int32_t>>& vertexIdsByBone) {
    const Bone& bone = model.bones()[boneIndex];
    // Node positions are relative to the parent, while pivots share one space. A parent at y = 0.1
    // and a child at y = 0.3 store 0.2 for the child.
    const vector3df parentPivot = bone.parent < 0 ? vector3df(0, 0, 0) : model.bones()[bone.parent].pivot;
    out.open("NODE");
    out.str(bone.name);
    writeIdentityTransform(out, bone.pivot - parentPivot);
    out.open("BONE");
    for (int32_t id : vertexIdsByBone[boneIndex]) {
        out.i32(id);
        // Full weight, since each vertex follows a single bone.
        out.f32(1.f);
    }
    out.close();
    if (!bone.keys.empty()) {
        out.open("KEYS");
        // Rotation alone is announced, so each key is a frame number and four floats, with no
        // position or scale between them.
        out.i32(kKeysRotation);
        for (const RotationKey& key : bone.keys) {
            out.i32(key.frame + 1); // file frames start at 1
            const FileQuaternion q = fileQuaternion(key.axis, key.degrees);
            out.f32(q.w);
            out.f32(q.x);
            out.f32(q.y);
            out.f32(q.z);
        }
        out.close();
    }
    for (size_t child = 0; child < model.bones().size(); ++child)
        if (model.bones()[child].parent == boneIndex)
            writeBoneNode(out, model, static_cast<int>(child), vertexIdsByBone);
    out.close();
}

} // namespace

bool writeB3d(const Model& model, const std::string& path) {
    const std::vector<Material>& materials = model.materials();
    std::vector<std::vector<const Triangle*>> byMaterial(materials.size());
    for (const Triangle& tri : model.triangles()) {
        // Checked before the index is used to pick a group below.
        if (tri.material < 0 || tri.material >= static_cast<int>(materials.size())) {
            std::fprintf(stderr, "mediagen: %s: triangle with an unknown material\n", path.c_str());
            return false;
        }
        byMaterial[tri.material].push_back(&tri);
    }
    for (size_t m = 0; m < materials.size(); ++m)
        if (byMaterial[m].empty()) {
            // An empty TRIS would shift every later material index.
            std::fprintf(stderr, "mediagen: %s: material %s has no triangles\n", path.c_str(),
                         materials[m].name.c_str());
            return false;
        }

    const bool oneBuffer = model.oneBuffer();
    // A shared buffer has a single brush, so full brightness, a brush flag, must be the same for
    // all materials. Colours may differ, as they move into the vertices, but each must be opaque.
    for (const Material& m : materials)
        if (oneBuffer && (m.fullBright != materials.front().fullBright || m.colour.a != 1.f)) {
            std::fprintf(stderr, "mediagen: %s: material %s cannot share one buffer\n", path.c_str(),
                         m.name.c_str());
            return false;
        }

    ChunkBuffer out;
    out.open("BB3D");
    out.i32(1);

    out.open("BRUS");
    // With a texture count of zero, no texture ids follow the brushes' other fields.
    out.i32(0); // no textures
    if (oneBuffer) {
        // The loader gives a brush's colour to ambient and diffuse alike; with vertex colours
        // it takes both from each vertex instead, so the lighting is as it was per material.
        out.str("vertex_colours");
        for (int i = 0; i < 4; ++i)
            out.f32(1.f);
        out.f32(0.f); // shininess
        out.i32(kBrushBlendMultiply);
        out.i32(kBrushVertexColours | (materials.front().fullBright ? kBrushFullBright : 0));
    } else {
        // Brushes are numbered by their place here, so this order must match the material index
        // written into each TRIS chunk.
        for (const Material& m : materials) {
            out.str(m.name);
            out.f32(m.colour.r);
            out.f32(m.colour.g);
            out.f32(m.colour.b);
            out.f32(m.colour.a);
            out.f32(0.f); // shininess
            out.i32(kBrushBlendMultiply);
            out.i32(m.fullBright ? kBrushFullBright : 0);
        }
    }
    out.close();

    out.open("NODE");
    out.str("root");
    writeIdentityTransform(out, {0.f, 0.f, 0.f});
    out.open("MESH");
    // No brush for the mesh as a whole; each TRIS chunk names its own.
    out.i32(-1);
    out.open("VRTS");
    // These flags and the two counts after them fix the size of every vertex: 32 bytes with one
    // texture set, 16 more with colours and 8 more with a second set. The loop below must write
    // exactly that.
    out.i32(kVertexHasNormals | (oneBuffer ? kVertexHasColours : 0));
    const int sets = model.twoTextureSets() ? 2 : 1;
    out.i32(sets);
    // Floats per texture coordinate set: u and v.
    out.i32(2);
    // Corners are shared inside each material's triangles only: the loader needs every
    // TRIS chunk to have vertices of its own, and in one buffer each keeps its colour.
    std::vector<IndexedTriangles> indexed;
    for (const auto& group : byMaterial)
        indexed.push_back(shareCorners(group));
    std::vector<std::vector<int32_t>> vertexIdsByBone(model.bones().size());
    int32_t nextId = 0;
    for (size_t m = 0; m < indexed.size(); ++m) {
        const IndexedTriangles& group = indexed[m];
        for (size_t i = 0; i < group.vertices.size(); ++i) {
            const Vertex& v = *group.vertices[i];
            out.vec(v.pos);
            out.vec(v.normal);
            if (oneBuffer) {
                const Colour& c = materials[m].colour;
                out.f32(c.r);
                out.f32(c.g);
                out.f32(c.b);
                out.f32(c.a);
            }
            out.f32(v.uv.X);
            out.f32(v.uv.Y);
            if (sets == 2) {
                out.f32(v.uv2.X);
                out.f32(v.uv2.Y);
            }
            // A negative bone means the vertex belongs to none; it gets no weight entry but still
            // uses up an id.
            if (group.vertexBones[i] >= 0)
                vertexIdsByBone[group.vertexBones[i]].push_back(nextId);
            ++nextId;
        }
    }
    out.close();
    // One TRIS chunk a material, or one for them all, their triangles in the same order.
    int32_t firstId = 0;
    // Indices count from zero within each group, so they are shifted by the vertices of the groups
    // before. After a first group of 10 vertices, index 0 of the second becomes 10.
    for (size_t m = 0; m < indexed.size(); ++m) {
        if (!oneBuffer || m == 0) {
            out.open("TRIS");
            out.i32(oneBuffer ? 0 : static_cast<int32_t>(m));
        }
        for (int index : indexed[m].indices)
            out.i32(firstId + index);
        firstId += static_cast<int32_t>(indexed[m].vertices.size());
        if (!oneBuffer || m + 1 == indexed.size())
            out.close();
    }
    out.close(); // MESH

    const int lastFrame = model.lastKeyFrame();
    // A model whose last key is at frame 0 or that has no later one gets no animation header.
    if (lastFrame > 0) {
        out.open("ANIM");
        out.i32(0);
        // Keys are stored one frame later than in the model, so the last of them lands on exactly
        // this number.
        out.i32(lastFrame + 1);
        out.f32(kFramesPerSecond);
        out.close();
    }
    // Only parentless bones start here; the rest are reached through their parents, so none is
    // written twice.
    for (size_t b = 0; b < model.bones().size(); ++b)
        if (model.bones()[b].parent < 0)
            writeBoneNode(out, model, static_cast<int>(b), vertexIdsByBone);
    out.close(); // root NODE
    out.close(); // BB3D

    // By now every chunk is closed and its length filled in; the result of the write is passed on
    // to the caller.
    return writeWholeFile(path, out.bytes());
}

} // namespace mesh
