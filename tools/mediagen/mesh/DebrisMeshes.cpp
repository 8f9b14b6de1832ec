// Small thrown pieces: the shotgun shell and three bloody chunks.
#include "MeshAssets.h"
#include "RoomGeometry.h"

#include <cmath>

namespace mesh {

namespace {

constexpr float kPi = static_cast<float>(room::kPi);

// Deterministic bumpiness in -1..1 from a direction and a seed.
float bump(const vector3df& d, int seed) {
    const float s = static_cast<float>(seed);
    return 0.5f * std::sin(d.X * 7.1f + s * 1.7f + d.Y * 3.3f) * std::cos(d.Z * 5.3f - s * 0.9f) +
           0.5f * std::sin(d.Y * 9.7f + d.Z * 4.1f + s * 2.3f);
}

// A lumpy blob of radii r, sliced flat where it crosses the plane cut . p = cutDistance;
// the slice shows the wound material.
void addChunk(Model& m, int skinMaterial, int cutMaterial, const vector3df& centre, const vector3df& r,
              int seed, const vector3df& cutNormal, float cutDistance) {
    const int segments = 10, rings = 7;
    const vector3df n = vector3df(cutNormal).normalize();
    // The rings run round the cut's normal, so that the slice is a clean cap of whole rings.
    const vector3df helper = std::fabs(n.Y) < 0.9f ? vector3df(0, 1, 0) : vector3df(1, 0, 0);
    const vector3df u = helper.crossProduct(n).normalize(), w = n.crossProduct(u).normalize();
    auto point = [&](int ring, int segment, bool& onCut) {
        const float phi = kPi * ring / rings, theta = 2.f * kPi * (segment % segments) / segments;
        const vector3df d = n * std::cos(phi) + (u * std::cos(theta) + w * std::sin(theta)) * std::sin(phi);
        const float k = 1.f + 0.22f * bump(d, seed);
        vector3df p(d.X * r.X * k, d.Y * r.Y * k, d.Z * r.Z * k);
        Vertex v;
        v.normal = vector3df(d.X / r.X, d.Y / r.Y, d.Z / r.Z).normalize();
        const float over = p.dotProduct(n) - cutDistance;
        onCut = over > 0.f;
        if (onCut) {
            p -= n * over;
            v.normal = n;
        }
        v.pos = p + centre;
        return v;
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            bool c[4];
            const Vertex a = point(i, j, c[0]), b = point(i, j + 1, c[1]);
            const Vertex cc = point(i + 1, j + 1, c[2]), d = point(i + 1, j, c[3]);
            // A triangle lying wholly in the slice shows the wound.
            Triangle t1{(c[0] && c[1] && c[2]) ? cutMaterial : skinMaterial, -1, {a, b, cc}};
            Triangle t2{(c[0] && c[2] && c[3]) ? cutMaterial : skinMaterial, -1, {a, cc, d}};
            for (Triangle* t : {&t1, &t2}) {
                const vector3df fn = (t->v[1].pos - t->v[0].pos).crossProduct(t->v[2].pos - t->v[0].pos);
                if (fn.getLengthSQ() < 1e-14f)
                    continue;
                if (fn.dotProduct(t->v[0].normal + t->v[1].normal + t->v[2].normal) < 0.f)
                    std::swap(t->v[1], t->v[2]);
                m.addRawTriangle(*t);
            }
        }
}

} // namespace

Model buildShell() {
    Model m;
    m.setOneBuffer(true);
    const int hull = m.addMaterial("hull", {0.85f, 0.06f, 0.05f});
    const int crimp = m.addMaterial("crimp", {0.55f, 0.03f, 0.03f});
    const int brass = m.addMaterial("brass", {0.95f, 0.72f, 0.25f});
    const int primer = m.addMaterial("primer", {0.7f, 0.6f, 0.45f});
    // Along y, centred on the origin: brass head at the bottom, red hull, folded crimp on top.
    m.addCylinder(hull, -1, place({0.f, -0.045f, 0.f}, {1.f, 0.11f, 1.f}), 0.022f, 0.022f, 10, false);
    m.addCylinder(crimp, -1, place({0.f, 0.065f, 0.f}, {1.f, 0.01f, 1.f}), 0.022f, 0.012f, 10, true);
    m.addCylinder(brass, -1, place({0.f, -0.075f, 0.f}, {1.f, 0.035f, 1.f}), 0.0235f, 0.0235f, 10, true);
    m.addCylinder(brass, -1, place({0.f, -0.075f, 0.f}, {1.f, 0.006f, 1.f}), 0.026f, 0.026f, 10, true);
    m.addCylinder(primer, -1, place({0.f, -0.0765f, 0.f}, {1.f, 0.002f, 1.f}), 0.007f, 0.007f, 6, true);
    return m;
}

Model buildGib(int index) {
    Model m;
    m.setOneBuffer(true);
    const int skin = m.addMaterial("flesh", {0.9f, 0.3f, 0.32f});
    const int cut = m.addMaterial("cut", {0.45f, 0.02f, 0.04f});
    switch (index) {
    case 0: { // a long chunk with a bone sticking out
        const int bone = m.addMaterial("bone", {0.95f, 0.92f, 0.82f});
        addChunk(m, skin, cut, {0.f, 0.f, 0.f}, {0.12f, 0.06f, 0.055f}, 1, {1.f, 0.2f, 0.f}, 0.09f);
        m.addLimb(bone, -1, {0.05f, 0.f, 0.f}, {0.13f, 0.02f, 0.f}, 0.018f, 0.016f, 6);
        m.addSphere(bone, -1, place({0.135f, 0.02f, 0.f}, {0.026f, 0.022f, 0.03f}), 6, 4);
        break;
    }
    case 1: // a round lump, cut on two sides
        addChunk(m, skin, cut, {0.f, 0.f, 0.f}, {0.065f, 0.06f, 0.07f}, 2, {0.3f, 1.f, 0.2f}, 0.035f);
        addChunk(m, skin, cut, {0.03f, -0.02f, 0.02f}, {0.045f, 0.04f, 0.05f}, 3, {-1.f, -0.4f, 0.3f}, 0.02f);
        break;
    default: // a flat torn strip
        addChunk(m, skin, cut, {0.f, 0.f, 0.f}, {0.1f, 0.025f, 0.06f}, 4, {0.f, 1.f, 0.f}, 0.012f);
        addChunk(m, cut, cut, {0.06f, 0.01f, 0.02f}, {0.04f, 0.02f, 0.035f}, 5, {0.f, 0.f, 1.f}, 0.03f);
        break;
    }
    return m;
}

} // namespace mesh
