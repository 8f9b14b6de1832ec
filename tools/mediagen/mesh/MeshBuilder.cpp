/*
 * Builds meshes from spheres, cylinders, boxes, limbs and flat faces, each tied to a material and
 * a bone index, and animates the bones with rotation keys. The solid shapes and faces pass their
 * corners and normals to addTransformedTriangle, which moves them into model space, drops empty
 * triangles and settles the winding before storing them. Materials and bones come first, since
 * their returned indices are what triangles and keys refer to; rotateAll comes last, because it
 * turns just what the model already holds. shareCorners then reduces a list of triangles to
 * distinct corners plus indices.
 */
#include "MeshBuilder.h"

#include "RoomGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace mesh {

namespace {
constexpr float kPi = static_cast<float>(room::kPi);

// The length is twice the triangle's area, not 1, so a tiny result marks an empty triangle.
vector3df faceNormal(const vector3df& a, const vector3df& b, const vector3df& c) {
    return (b - a).crossProduct(c - a);
}

// Normals need the inverse transpose to stay perpendicular under uneven scaling: with scale (2, 1,
// 1) a normal's x is multiplied by 0.5, not 2. A flattened matrix has no inverse, so t itself is
// used. Lengths change, so normalize afterwards.
matrix4 normalMatrixOf(const matrix4& t) {
    matrix4 inverse;
    if (!t.getInverse(inverse))
        return t;
    return inverse.getTransposed();
}

Vertex vertexAt(const vector3df& pos, const vector3df& normal) {
    Vertex v;
    v.pos = pos;
    v.normal = normal;
    return v;
}
} // namespace

// Irrlicht keeps the image of each unit axis in M[0..2], M[4..6], M[8..10].
matrix4 basis(const vector3df& ex, const vector3df& ey, const vector3df& ez, const vector3df& origin) {
    // A new matrix4 is the identity, so elements 3, 7, 11 and 15 already hold 0, 0, 0 and 1.
    matrix4 m;
    m[0] = ex.X; m[1] = ex.Y; m[2] = ex.Z;
    m[4] = ey.X; m[5] = ey.Y; m[6] = ey.Z;
    m[8] = ez.X; m[9] = ez.Y; m[10] = ez.Z;
    m[12] = origin.X; m[13] = origin.Y; m[14] = origin.Z;
    return m;
}

FileQuaternion fileQuaternion(const vector3df& axis, float degrees) {
    irr::core::quaternion q;
    // fromAngleAxis needs a unit axis; normalize works in place, hence the copy.
    q.fromAngleAxis(degrees * irr::core::DEGTORAD, vector3df(axis).normalize());
    // Negating x, y and z gives the inverse rotation: 90 degrees about +z is written as about
    // (0.707, 0, 0, -0.707).
    return {q.W, -q.X, -q.Y, -q.Z};
}

matrix4 place(const vector3df& centre, const vector3df& scale, const vector3df& rotationDegrees) {
    matrix4 rotation;
    rotation.setRotationDegrees(rotationDegrees);
    // Scaling the axes before turning them stretches the primitive along its own axes. Scale (1,
    // 0.1, 1) with 60 degrees about z sends the unit height to about (-0.087, 0.05, 0).
    vector3df ex(scale.X, 0.f, 0.f), ey(0.f, scale.Y, 0.f), ez(0.f, 0.f, scale.Z);
    rotation.rotateVect(ex);
    rotation.rotateVect(ey);
    rotation.rotateVect(ez);
    return basis(ex, ey, ez, centre);
}

int Model::addMaterial(const std::string& name, Colour colour, bool fullBright) {
    materials_.push_back({name, colour, fullBright});
    return static_cast<int>(materials_.size()) - 1;
}

int Model::addBone(const std::string& name, int parent, const vector3df& pivot) {
    Bone bone;
    bone.name = name;
    bone.parent = parent;
    bone.pivot = pivot;
    bones_.push_back(bone);
    return static_cast<int>(bones_.size()) - 1;
}

// The bone must be an index from addBone. Keys stay in call order; nothing sorts them by frame.
void Model::addKey(int bone, int frame, const vector3df& axis, float degrees) {
    bones_[bone].keys.push_back({frame, axis, degrees});
}

int Model::lastKeyFrame() const {
    int last = 0;
    for (const Bone& bone : bones_)
        for (const RotationKey& key : bone.keys)
            last = std::max(last, key.frame);
    return last;
}

void Model::addTransformedTriangle(int material, int bone, const matrix4& t, const matrix4& normalMatrix,
                                   bool flipWinding, Vertex a, Vertex b, Vertex c) {
    Triangle tri;
    tri.material = material;
    tri.bone = bone;
    Vertex* in[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        Vertex v = *in[i];
        t.transformVect(v.pos);
        normalMatrix.rotateVect(v.normal);
        v.normal.normalize();
        tri.v[i] = v;
    }
    const vector3df n = faceNormal(tri.v[0].pos, tri.v[1].pos, tri.v[2].pos);
    // n is as long as twice the area, so this drops triangles smaller than about 5e-8.
    if (n.getLengthSQ() < 1e-14f)
        return; // degenerate (sphere poles, zero-radius caps)
    // The winding follows the normals the primitive gave, so any transform keeps fronts outside.
    const vector3df intended = tri.v[0].normal + tri.v[1].normal + tri.v[2].normal;
    // A negative dot product means the front looks against the normals, and swapping two corners
    // turns it round. flipWinding reverses the choice.
    if ((n.dotProduct(intended) < 0.f) != flipWinding)
        std::swap(tri.v[1], tri.v[2]);
    triangles_.push_back(tri);
}

// Rings run from the +y pole to the -y pole. A quad touching a pole has two equal corners there,
// so one of its triangles is dropped: 12 segments and 8 rings leave 2 * 12 * 7 = 168 triangles.
void Model::addSphere(int material, int bone, const matrix4& t, int segments, int rings) {
    const matrix4 nm = normalMatrixOf(t);
    auto point = [&](int ring, int segment) {
        const float phi = kPi * ring / rings;
        const float theta = 2.f * kPi * (segment % segments) / segments; // the seam closes exactly
        const vector3df p(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
        return vertexAt(p, p);
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const Vertex a = point(i, j), b = point(i, j + 1), c = point(i + 1, j + 1), d = point(i + 1, j);
            addTransformedTriangle(material, bone, t, nm, false, a, b, c);
            addTransformedTriangle(material, bone, t, nm, false, a, c, d);
        }
}

void Model::addCylinder(int material, int bone, const matrix4& t, float bottomRadius, float topRadius,
                        int segments, bool caps) {
    const matrix4 nm = normalMatrixOf(t);
    // Radii 0.05 and 0.005 give 0.045, so the normals tip slightly towards the narrow top.
    const float slope = bottomRadius - topRadius; // normal's y over its radial part, for height 1
    for (int j = 0; j < segments; ++j) {
        const float t0 = 2.f * kPi * j / segments, t1 = 2.f * kPi * ((j + 1) % segments) / segments;
        const vector3df d0(std::cos(t0), 0.f, std::sin(t0)), d1(std::cos(t1), 0.f, std::sin(t1));
        const vector3df n0 = vector3df(d0.X, slope, d0.Z).normalize();
        const vector3df n1 = vector3df(d1.X, slope, d1.Z).normalize();
        const Vertex a = vertexAt(d0 * bottomRadius, n0), b = vertexAt(d1 * bottomRadius, n1);
        const Vertex c = vertexAt(d1 * topRadius + vector3df(0, 1, 0), n1);
        const Vertex d = vertexAt(d0 * topRadius + vector3df(0, 1, 0), n0);
        addTransformedTriangle(material, bone, t, nm, false, a, b, c);
        addTransformedTriangle(material, bone, t, nm, false, a, c, d);
        // Cap corners repeat the rim's positions with flat normals, which keeps the edge sharp in
        // the shading.
        if (caps) {
            const vector3df down(0, -1, 0), up(0, 1, 0);
            addTransformedTriangle(material, bone, t, nm, false, vertexAt({0, 0, 0}, down),
                                   vertexAt(a.pos, down), vertexAt(b.pos, down));
            addTransformedTriangle(material, bone, t, nm, false, vertexAt({0, 1, 0}, up), vertexAt(c.pos, up),
                                   vertexAt(d.pos, up));
        }
    }
}

void Model::addBox(int material, int bone, const matrix4& t) {
    const matrix4 nm = normalMatrixOf(t);
    for (int axis = 0; axis < 3; ++axis)
        for (int side = -1; side <= 1; side += 2) {
            // n is the face's direction and u, v are the next two axes in turn, so u x v points
            // along the positive axis. On the negative sides the corners therefore run backwards,
            // and addTransformedTriangle swaps them.
            vector3df n(0, 0, 0), u(0, 0, 0), v(0, 0, 0);
            (axis == 0 ? n.X : axis == 1 ? n.Y : n.Z) = static_cast<float>(side);
            (axis == 0 ? u.Y : axis == 1 ? u.Z : u.X) = 1.f;
            (axis == 0 ? v.Z : axis == 1 ? v.X : v.Y) = 1.f;
            const vector3df c = n * 0.5f;
            const Vertex a = vertexAt(c - u * 0.5f - v * 0.5f, n), b = vertexAt(c + u * 0.5f - v * 0.5f, n);
            const Vertex cc = vertexAt(c + u * 0.5f + v * 0.5f, n), d = vertexAt(c - u * 0.5f + v * 0.5f, n);
            addTransformedTriangle(material, bone, t, nm, false, a, b, cc);
            addTransformedTriangle(material, bone, t, nm, false, a, cc, d);
        }
}

void Model::addLimb(int material, int bone, const vector3df& from, const vector3df& to, float fromRadius,
                    float toRadius, int segments) {
    vector3df axis = to - from;
    const float length = axis.getLength();
    if (length < 1e-6f)
        return;
    axis /= length;
    // The helper must not be parallel to the axis or the cross product vanishes, so limbs within
    // about 26 degrees of vertical use x instead of y.
    const vector3df helper = std::fabs(axis.Y) < 0.9f ? vector3df(0, 1, 0) : vector3df(1, 0, 0);
    const vector3df side = helper.crossProduct(axis).normalize();
    const vector3df third = axis.crossProduct(side).normalize();
    // The outline from the pole at `from` to the pole at `to`: a quarter circle at each end
    // joined by the straight flank. Each point: distance along the axis, distance from it,
    // and the normal's parts along and away from the axis.
    struct OutlinePoint {
        float along, out, normalAlong, normalOut;
    };
    std::vector<OutlinePoint> outline;
    // 8 segments give 2 steps per quarter circle, hence 6 outline points and 5 bands.
    const int arcSteps = std::max(2, segments / 4);
    for (int k = 0; k <= arcSteps; ++k) {
        const float a = 0.5f * kPi * (static_cast<float>(k) / arcSteps - 1.f); // -90 to 0 degrees
        // The first point lies fromRadius behind `from`, so the limb reaches past both of its end
        // points and limbs that share a joint overlap there.
        outline.push_back({std::sin(a) * fromRadius, std::cos(a) * fromRadius, std::sin(a), std::cos(a)});
    }
    for (int k = 0; k <= arcSteps; ++k) {
        const float a = 0.5f * kPi * static_cast<float>(k) / arcSteps; // 0 to 90 degrees
        outline.push_back({length + std::sin(a) * toRadius, std::cos(a) * toRadius, std::sin(a), std::cos(a)});
    }
    auto point = [&](const OutlinePoint& o, int segment) {
        const float theta = 2.f * kPi * (segment % segments) / segments;
        const vector3df radial = side * std::cos(theta) + third * std::sin(theta);
        return vertexAt(from + axis * o.along + radial * o.out, axis * o.normalAlong + radial * o.normalOut);
    };
    // The points are already in model space with unit normals, so there is nothing to transform.
    const matrix4 identity;
    for (size_t i = 0; i + 1 < outline.size(); ++i)
        for (int j = 0; j < segments; ++j) {
            const Vertex a = point(outline[i], j), b = point(outline[i], j + 1);
            const Vertex c = point(outline[i + 1], j + 1), d = point(outline[i + 1], j);
            addTransformedTriangle(material, bone, identity, identity, false, a, b, c);
            addTransformedTriangle(material, bone, identity, identity, false, a, c, d);
        }
}

void Model::addTriangle(int material, int bone, const vector3df& a, const vector3df& b, const vector3df& c,
                        bool doubleSided) {
    // The normal follows the corners' own order, so the winding check keeps that order and the
    // caller decides which side is the front.
    const vector3df n = faceNormal(a, b, c).normalize();
    const matrix4 identity;
    addTransformedTriangle(material, bone, identity, identity, false, vertexAt(a, n), vertexAt(b, n),
                           vertexAt(c, n));
    // The back needs its own triangle, with opposite normals so that it is lit from its own side.
    if (doubleSided)
        addTransformedTriangle(material, bone, identity, identity, false, vertexAt(a, -n), vertexAt(c, -n),
                               vertexAt(b, -n));
}

void Model::addQuad(int material, int bone, const vector3df& a, const vector3df& b, const vector3df& c,
                    const vector3df& d, bool doubleSided) {
    // Split along the a-c diagonal. Each half has its own normal, so shareCorners can merge the
    // diagonal's corners when the quad is flat.
    addTriangle(material, bone, a, b, c, doubleSided);
    addTriangle(material, bone, a, c, d, doubleSided);
}

// The matrix must be a pure rotation: a translation is ignored, and neither normal lengths nor
// winding are corrected afterwards. Turning the key axes too lets the angles stay as they are.
void Model::rotateAll(const matrix4& rotation) {
    for (Triangle& tri : triangles_)
        for (Vertex& v : tri.v) {
            rotation.rotateVect(v.pos);
            rotation.rotateVect(v.normal);
        }
    for (Bone& bone : bones_) {
        rotation.rotateVect(bone.pivot);
        for (RotationKey& key : bone.keys)
            rotation.rotateVect(key.axis);
    }
}

namespace {
// Rounds to a fixed step so that corners computed along different paths still match.
int quantized(float value, float step) { return static_cast<int>(std::lround(value / step)); }
} // namespace

// A flat quad's 6 corners become 4 vertices with indices 0, 1, 2, 0, 2, 3. Triangles keep their
// order.
IndexedTriangles shareCorners(const std::vector<const Triangle*>& triangles) {
    // Rounded into an int, positions fit up to about 21,474 units and texture coordinates up to
    // about 2,147.
    constexpr float kPositionStep = 1e-5f, kNormalStep = 1e-4f, kUvStep = 1e-6f;
    using Key = std::array<int, 12>;
    std::map<Key, int> indexOf;
    IndexedTriangles out;
    for (const Triangle* tri : triangles)
        for (const Vertex& v : tri->v) {
            const Key key{tri->material,
                          tri->bone,
                          quantized(v.pos.X, kPositionStep),
                          quantized(v.pos.Y, kPositionStep),
                          quantized(v.pos.Z, kPositionStep),
                          quantized(v.normal.X, kNormalStep),
                          quantized(v.normal.Y, kNormalStep),
                          quantized(v.normal.Z, kNormalStep),
                          quantized(v.uv.X, kUvStep),
                          quantized(v.uv.Y, kUvStep),
                          quantized(v.uv2.X, kUvStep),
                          quantized(v.uv2.Y, kUvStep)};
            const auto found = indexOf.find(key);
            if (found != indexOf.end()) {
                out.indices.push_back(found->second);
                continue;
            }
            const int index = static_cast<int>(out.vertices.size());
            indexOf.emplace(key, index);
            // This points into the caller's triangles, which must stay in place while the result
            // is used; adding triangles to the model could move them.
            out.vertices.push_back(&v);
            out.vertexBones.push_back(tri->bone);
            out.vertexMaterials.push_back(tri->material);
            out.indices.push_back(index);
        }
    return out;
}

void addSwing(Model& model, int bone, const vector3df& axis, float centreDegrees, float amplitudeDegrees,
              float phaseTurns, int loopFrames, int keysPerLoop) {
    for (int i = 0; i <= keysPerLoop + 1; ++i) {
        // The spare key repeats the closing pose.
        const int key = std::min(i, keysPerLoop);
        // Adding half the divisor rounds to the nearest frame: 100 frames and 8 keys give 0, 13,
        // 25, 38 and so on to 100, then 101 for the spare.
        const int frame = i <= keysPerLoop ? (loopFrames * i + keysPerLoop / 2) / keysPerLoop : loopFrames + 1;
        // A phase of 0.25 starts the swing at centre + amplitude.
        const float turns = static_cast<float>(key) / keysPerLoop + phaseTurns;
        model.addKey(bone, frame, axis, centreDegrees + amplitudeDegrees * std::sin(2.f * kPi * turns));
    }
}

} // namespace mesh
