#pragma once
// A small mesh model for the generated characters and props: coloured materials,
// rigid parts (one bone each) and rotation key frames. The writers turn it into
// .b3d or .x files.
//
// Coordinates are Irrlicht's: left-handed, +y up. A triangle is front-facing when
// (b - a) x (c - a) points towards the viewer (the engine culls the other side).
// Rotations follow Irrlicht's sense: a positive angle about +z turns +x towards +y,
// about +x turns +y towards +z, about +y turns +z towards +x.
#include <irrlicht.h>

#include <string>
#include <vector>

namespace mesh {

using irr::core::matrix4;
using irr::core::vector2df;
using irr::core::vector3df;

struct Colour {
    float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
};

struct Material {
    std::string name;
    Colour colour;
    bool fullBright = false; // unlit: the colour shows as it is
};

struct Vertex {
    vector3df pos;
    vector3df normal;
    vector2df uv;
    vector2df uv2; // detail-map coordinates; written only when the model asks for two sets
};

struct Triangle {
    int material = 0;
    int bone = -1; // -1: not attached to a bone
    Vertex v[3];
};

// Rotation of a bone relative to its parent at one key frame (frame numbers as the
// engine counts them, from 0).
struct RotationKey {
    int frame = 0;
    vector3df axis{0.f, 0.f, 1.f};
    float degrees = 0.f;
};

struct Bone {
    std::string name;
    int parent = -1;  // -1: child of the model's root
    vector3df pivot;  // in model space, bind pose
    std::vector<RotationKey> keys;
};

// The quaternion (w, x, y, z) to write into a .b3d or .x key for a rotation in Irrlicht's
// sense: both loaders apply file quaternions the opposite way round to the engine's angles.
struct FileQuaternion {
    float w, x, y, z;
};
FileQuaternion fileQuaternion(const vector3df& axis, float degrees);

// The matrix that sends the unit axes to ex, ey, ez and the origin to origin.
matrix4 basis(const vector3df& ex, const vector3df& ey, const vector3df& ez,
              const vector3df& origin = {0.f, 0.f, 0.f});

// Places a unit primitive: scale, then rotate (Irrlicht Euler degrees), then move.
matrix4 place(const vector3df& centre, const vector3df& scale = {1.f, 1.f, 1.f},
              const vector3df& rotationDegrees = {0.f, 0.f, 0.f});

class Model {
public:
    int addMaterial(const std::string& name, Colour colour, bool fullBright = false);
    int addBone(const std::string& name, int parent, const vector3df& pivot);
    void addKey(int bone, int frame, const vector3df& axis, float degrees);

    // Primitives, already in model space through the transform t.
    // Segments and rings: size them by how large the part shows on screen.
    void addSphere(int material, int bone, const matrix4& t, int segments = 10, int rings = 7);
    // Unit height along +y (0..1), radii at the bottom and the top; caps close the ends.
    void addCylinder(int material, int bone, const matrix4& t, float bottomRadius, float topRadius,
                     int segments = 8, bool caps = true);
    void addBox(int material, int bone, const matrix4& t); // unit cube centred on 0
    // A tapered round limb from one point to another: one closed capsule, rounded at both ends.
    void addLimb(int material, int bone, const vector3df& from, const vector3df& to, float fromRadius,
                 float toRadius, int segments = 8);
    void addTriangle(int material, int bone, const vector3df& a, const vector3df& b, const vector3df& c,
                     bool doubleSided = false);
    // Corners in order around the quad; the front is the side the triangle rule gives.
    void addQuad(int material, int bone, const vector3df& a, const vector3df& b, const vector3df& c,
                 const vector3df& d, bool doubleSided = false);
    void addRawTriangle(const Triangle& triangle) { triangles_.push_back(triangle); }

    // Turns everything (vertices, normals, pivots, key axes) by a rotation matrix.
    void rotateAll(const matrix4& rotation);

    void setTwoTextureSets(bool two) { twoTextureSets_ = two; }
    // Written as one buffer, each vertex coloured as its material (all lit alike, opaque):
    // the engine then draws the model in one call instead of one per material, the
    // triangles in the same order. Not for a model whose materials the game changes.
    void setOneBuffer(bool one) { oneBuffer_ = one; }
    bool oneBuffer() const { return oneBuffer_; }
    // Colours come from a palette texture instead of the material colour (see MeshPalette.h).
    void setPaletteTexture(const std::string& name) { paletteTexture_ = name; }
    const std::string& paletteTexture() const { return paletteTexture_; }
    bool twoTextureSets() const { return twoTextureSets_; }

    const std::vector<Material>& materials() const { return materials_; }
    const std::vector<Bone>& bones() const { return bones_; }
    const std::vector<Triangle>& triangles() const { return triangles_; }
    // Highest key frame of any bone, or 0 without animation.
    int lastKeyFrame() const;

private:
    void addTransformedTriangle(int material, int bone, const matrix4& t, const matrix4& normalMatrix,
                                bool flipWinding, Vertex a, Vertex b, Vertex c);

    std::vector<Material> materials_;
    std::vector<Bone> bones_;
    std::vector<Triangle> triangles_;
    bool twoTextureSets_ = false;
    bool oneBuffer_ = false;
    std::string paletteTexture_;
};

// Triangles with their corners shared: each distinct corner once, and three indices per
// triangle. Corners are shared only when material, bone, position, normal and texture
// coordinates all match (to within rounding), so the shading and mapping stay as they were.
struct IndexedTriangles {
    std::vector<const Vertex*> vertices; // the first of each group of equal corners
    std::vector<int> indices;
    std::vector<int> vertexBones;        // bone of each vertex
    std::vector<int> vertexMaterials;    // material of each vertex
};
IndexedTriangles shareCorners(const std::vector<const Triangle*>& triangles);

// Keys for a swing of centre + amplitude * sin(2 pi (t + phase)) about axis over one loop of
// loopFrames, keysPerLoop keys, plus a spare key one frame after the loop: the engine never
// shows the last key frame, so the closing pose (equal to the first) sits at loopFrames.
void addSwing(Model& model, int bone, const vector3df& axis, float centreDegrees, float amplitudeDegrees,
              float phaseTurns, int loopFrames, int keysPerLoop);

} // namespace mesh
