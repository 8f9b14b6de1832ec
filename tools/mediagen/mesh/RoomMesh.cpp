// The room: built in world space as the game shows it, then turned by the inverse of
// the (-90, 0, 0) rotation the game gives its node.
#include "MeshAssets.h"
#include "RoomGeometry.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace mesh {

namespace {

using namespace room; // the back wall (plane z = 0), the floor (plane y = 0) and the windows
// The dark room behind each window.
constexpr float kBackRoomHalfWidth = 2.f, kBackRoomFloor = 5.6f, kBackRoomCeiling = 10.9f;
constexpr float kBackRoomDepth = 4.5f, kRevealDepth = 0.25f;
// Repeats of the detail map: one every two units.
constexpr float kDetailTile = 0.5f;
// The game's one light is far off (the wall gets its ambient part only, the lawn is lit to
// full), so flat surfaces need no subdivision for shading: the lawn keeps a coarse grid only
// so that its triangles stay of a modest size.
constexpr float kFloorCell = 5.5f;

using UvFunction = std::function<void(const vector3df&, Vertex&)>;

// A world-space quad split into two triangles facing along normal.
void addWorldQuad(Model& model, int material, const vector3df corners[4], const vector3df& normal,
                  const UvFunction& uvs) {
    const int order[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& tri : order) {
        Triangle t;
        t.material = material;
        for (int i = 0; i < 3; ++i) {
            t.v[i].pos = corners[tri[i]];
            t.v[i].normal = normal;
            uvs(t.v[i].pos, t.v[i]);
        }
        if ((t.v[1].pos - t.v[0].pos).crossProduct(t.v[2].pos - t.v[0].pos).dotProduct(normal) < 0.f)
            std::swap(t.v[1], t.v[2]);
        model.addRawTriangle(t);
    }
}

// The ends, the given cuts and a line every `step` in between, sorted.
std::vector<float> gridLines(float from, float to, const std::vector<float>& cuts, float step) {
    std::set<float> lines{from, to};
    for (float x = from + step; x < to - 1e-3f; x += step)
        lines.insert(x);
    lines.insert(cuts.begin(), cuts.end());
    return {lines.begin(), lines.end()};
}

bool insideWindow(float x, float y) {
    for (float c : kWindowCentres)
        if (x > c - kWindowHalfWidth && x < c + kWindowHalfWidth && y > kWindowBottom && y < kWindowTop)
            return true;
    return false;
}

void addWall(Model& model, int material) {
    std::vector<float> windowEdges;
    for (float c : kWindowCentres) {
        windowEdges.push_back(c - kWindowHalfWidth);
        windowEdges.push_back(c + kWindowHalfWidth);
    }
    // Only the window edges cut the wall into rectangles.
    const float uncut = kWallRight - kWallLeft;
    const std::vector<float> xs = gridLines(kWallLeft, kWallRight, windowEdges, uncut);
    const std::vector<float> ys = gridLines(0.f, kWallTop, {kWindowBottom, kWindowTop}, uncut);
    const UvFunction uvs = [](const vector3df& p, Vertex& v) {
        v.uv = vector2df((p.X - kWallLeft) / (kWallRight - kWallLeft), 1.f - p.Y / kWallTop);
        v.uv2 = vector2df(p.X * kDetailTile, -p.Y * kDetailTile);
    };
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        for (size_t j = 0; j + 1 < ys.size(); ++j) {
            if (insideWindow((xs[i] + xs[i + 1]) / 2, (ys[j] + ys[j + 1]) / 2))
                continue;
            const vector3df corners[4] = {{xs[i], ys[j], 0}, {xs[i + 1], ys[j], 0}, {xs[i + 1], ys[j + 1], 0},
                                          {xs[i], ys[j + 1], 0}};
            addWorldQuad(model, material, corners, {0, 0, 1}, uvs);
        }
}

void addFloor(Model& model, int material) {
    const std::vector<float> xs = gridLines(kFloorLeft, kFloorRight, {}, kFloorCell);
    const std::vector<float> zs = gridLines(kFloorFar, kFloorNear, {}, kFloorCell);
    const UvFunction uvs = [](const vector3df& p, Vertex& v) {
        // Seen from the camera, -x is on the right: the canvas runs from +x to -x.
        v.uv = vector2df(1.f - (p.X - kFloorLeft) / (kFloorRight - kFloorLeft),
                1.f - (p.Z - kFloorFar) / (kFloorNear - kFloorFar));
        v.uv2 = vector2df(p.X * kDetailTile, p.Z * kDetailTile);
    };
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        for (size_t j = 0; j + 1 < zs.size(); ++j) {
            const vector3df corners[4] = {{xs[i], 0, zs[j]}, {xs[i + 1], 0, zs[j]}, {xs[i + 1], 0, zs[j + 1]},
                                          {xs[i], 0, zs[j + 1]}};
            addWorldQuad(model, material, corners, {0, 1, 0}, uvs);
        }
}

struct BackRoomMaterials {
    int walls, floor, ceiling, lamp, frame, door;
};

// An axis-aligned rectangle facing along +axis or -axis, cut into cells of at most step.
void addPanel(Model& model, int material, const vector3df& lo, const vector3df& hi, const vector3df& normal,
              float step = 100.f) {
    const UvFunction uvs = [](const vector3df& p, Vertex& v) {
        v.uv = vector2df(p.X + p.Z, -p.Y);
        v.uv2 = vector2df((p.X + p.Z) * kDetailTile * 2.f, -p.Y * kDetailTile * 2.f);
    };
    // The two axes the panel spans.
    const int flat = normal.X != 0.f ? 0 : normal.Y != 0.f ? 1 : 2;
    const int a = flat == 0 ? 1 : 0, b = flat == 2 ? 1 : 2;
    auto get = [](const vector3df& v, int i) { return i == 0 ? v.X : i == 1 ? v.Y : v.Z; };
    auto set = [](vector3df& v, int i, float x) { (i == 0 ? v.X : i == 1 ? v.Y : v.Z) = x; };
    const int na = std::max(1, static_cast<int>(std::ceil((get(hi, a) - get(lo, a)) / step)));
    const int nb = std::max(1, static_cast<int>(std::ceil((get(hi, b) - get(lo, b)) / step)));
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j) {
            const float a0 = get(lo, a) + (get(hi, a) - get(lo, a)) * i / na;
            const float a1 = get(lo, a) + (get(hi, a) - get(lo, a)) * (i + 1) / na;
            const float b0 = get(lo, b) + (get(hi, b) - get(lo, b)) * j / nb;
            const float b1 = get(lo, b) + (get(hi, b) - get(lo, b)) * (j + 1) / nb;
            vector3df corners[4];
            const float as[4] = {a0, a1, a1, a0}, bs[4] = {b0, b0, b1, b1};
            for (int k = 0; k < 4; ++k) {
                set(corners[k], flat, get(lo, flat));
                set(corners[k], a, as[k]);
                set(corners[k], b, bs[k]);
            }
            addWorldQuad(model, material, corners, normal, uvs);
        }
}

void addBackRoom(Model& model, const BackRoomMaterials& m, float c) {
    const float left = c - kBackRoomHalfWidth, right = c + kBackRoomHalfWidth;
    const float back = -kBackRoomDepth;
    addPanel(model, m.floor, {left, kBackRoomFloor, back}, {right, kBackRoomFloor, 0}, {0, 1, 0});
    addPanel(model, m.ceiling, {left, kBackRoomCeiling, back}, {right, kBackRoomCeiling, 0}, {0, -1, 0});
    addPanel(model, m.walls, {left, kBackRoomFloor, back}, {left, kBackRoomCeiling, 0}, {1, 0, 0});
    addPanel(model, m.walls, {right, kBackRoomFloor, back}, {right, kBackRoomCeiling, 0}, {-1, 0, 0});
    addPanel(model, m.walls, {left, kBackRoomFloor, back}, {right, kBackRoomCeiling, back}, {0, 0, 1});
    // A doorway in the back wall and a lamp on the ceiling give the room depth.
    addPanel(model, m.door, {c + 0.3f, kBackRoomFloor, back + 0.01f}, {c + 1.3f, kBackRoomFloor + 2.6f, back + 0.01f},
             {0, 0, 1});
    addPanel(model, m.lamp, {c - 0.35f, kBackRoomCeiling - 0.01f, -2.6f}, {c + 0.35f, kBackRoomCeiling - 0.01f, -1.9f},
             {0, -1, 0});
    // The wall's thickness around the opening.
    const float x0 = c - kWindowHalfWidth, x1 = c + kWindowHalfWidth;
    addPanel(model, m.frame, {x0, kWindowBottom, -kRevealDepth}, {x0, kWindowTop, 0}, {1, 0, 0});
    addPanel(model, m.frame, {x1, kWindowBottom, -kRevealDepth}, {x1, kWindowTop, 0}, {-1, 0, 0});
    addPanel(model, m.frame, {x0, kWindowBottom, -kRevealDepth}, {x1, kWindowBottom, 0}, {0, 1, 0});
    addPanel(model, m.frame, {x0, kWindowTop, -kRevealDepth}, {x1, kWindowTop, 0}, {0, -1, 0});
}

} // namespace

Model buildRoom() {
    Model model;
    model.setTwoTextureSets(true);
    // White, so the canvases show in their own colours under the game's light.
    const int wall = model.addMaterial("wall", {1.f, 1.f, 1.f});
    const int floor = model.addMaterial("floor", {1.f, 1.f, 1.f});
    BackRoomMaterials back;
    back.walls = model.addMaterial("room_walls", {0.2f, 0.15f, 0.14f});
    back.floor = model.addMaterial("room_floor", {0.16f, 0.1f, 0.07f});
    back.ceiling = model.addMaterial("room_ceiling", {0.2f, 0.19f, 0.18f});
    back.lamp = model.addMaterial("room_lamp", {1.f, 0.86f, 0.55f}, true);
    back.frame = model.addMaterial("window_reveal", {0.85f, 0.84f, 0.80f});
    back.door = model.addMaterial("room_door", {0.12f, 0.08f, 0.06f});

    addWall(model, wall);
    addFloor(model, floor);
    for (float c : kWindowCentres)
        addBackRoom(model, back, c);

    // The game turns the node by (-90, 0, 0); turning by (90, 0, 0) here undoes it.
    model.rotateAll(place({0, 0, 0}, {1, 1, 1}, {90.f, 0.f, 0.f}));
    return model;
}

} // namespace mesh
