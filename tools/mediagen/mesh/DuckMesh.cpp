// The mallard. It is modelled standing on its feet at the origin, facing +x with +y up,
// then turned into the file's axes. The game shows it with node rotation (90, -90, 0)
// walking towards +x and (90, 90, 0) towards -x; Irrlicht turns about X first, then Y, so
// (90, -90, 0) takes file (x, y, z) to world (-y, -z, x): the file's forward must be -y
// and its up -z.
#include "MeshAssets.h"

namespace mesh {

namespace {

constexpr int kKeysPerLoop = 8;
constexpr float kLegSwingDegrees = 28.f;
constexpr float kBodyRockDegrees = 10.f;
constexpr float kHeadBobDegrees = 12.f;

const vector3df kHipLeft(0.f, 0.13f, 0.065f);

} // namespace

Model buildDuck() {
    Model m;
    m.setPaletteTexture("duckpalette.png");
    const int grey = m.addMaterial("body", {0.72f, 0.72f, 0.7f});
    const int wing = m.addMaterial("wing", {0.5f, 0.45f, 0.4f});
    const int chest = m.addMaterial("chest", {0.55f, 0.27f, 0.15f});
    const int green = m.addMaterial("head", {0.05f, 0.5f, 0.2f});
    const int ring = m.addMaterial("neck_ring", {1.f, 1.f, 1.f});
    const int bill = m.addMaterial("bill", {1.f, 0.85f, 0.1f});
    const int eye = m.addMaterial("eye", {0.02f, 0.02f, 0.02f});
    const int feet = m.addMaterial("feet", {1.f, 0.5f, 0.05f});
    const int tail = m.addMaterial("tail", {0.12f, 0.12f, 0.12f});
    const int speculum = m.addMaterial("speculum", {0.2f, 0.25f, 0.85f});

    const int body = m.addBone("body", -1, {0.f, 0.13f, 0.f});
    const int head = m.addBone("head", body, {0.09f, 0.29f, 0.f});
    const int legLeft = m.addBone("leg_l", -1, kHipLeft);
    const int legRight = m.addBone("leg_r", -1, {kHipLeft.X, kHipLeft.Y, -kHipLeft.Z});

    // Body: grey, brown breast in front, dark curled tail behind.
    m.addSphere(grey, body, place({-0.03f, 0.22f, 0.f}, {0.19f, 0.1f, 0.115f}, {0, 0, 6.f}), 12, 8);
    m.addSphere(chest, body, place({0.08f, 0.23f, 0.f}, {0.1f, 0.095f, 0.1f}), 10, 7);
    m.addCylinder(tail, body, place({-0.19f, 0.22f, 0.f}, {1.f, 0.1f, 1.f}, {0, 0, 60.f}), 0.05f, 0.005f, 8);
    m.addSphere(ring, body, place({-0.2f, 0.24f, 0.f}, {0.05f, 0.03f, 0.06f}), 6, 4);
    for (float side : {-1.f, 1.f}) {
        m.addSphere(wing, body, place({-0.05f, 0.25f, side * 0.098f}, {0.14f, 0.06f, 0.03f}, {0, 0, 8.f}), 10, 6);
        m.addSphere(speculum, body, place({-0.06f, 0.24f, side * 0.122f}, {0.04f, 0.018f, 0.012f}), 6, 4);
    }

    // Neck with the white ring, green head, yellow bill.
    m.addLimb(green, head, {0.09f, 0.28f, 0.f}, {0.13f, 0.4f, 0.f}, 0.045f, 0.042f, 8);
    m.addCylinder(ring, head, place({0.1f, 0.305f, 0.f}, {1.f, 0.018f, 1.f}, {0, 0, -18.f}), 0.05f, 0.049f, 10);
    m.addSphere(green, head, place({0.145f, 0.43f, 0.f}, {0.075f, 0.068f, 0.062f}), 12, 8);
    m.addSphere(bill, head, place({0.23f, 0.415f, 0.f}, {0.07f, 0.02f, 0.036f}, {0, 0, -8.f}), 10, 6);
    for (float side : {-1.f, 1.f})
        m.addSphere(eye, head, place({0.175f, 0.45f, side * 0.05f}, {0.014f, 0.014f, 0.012f}), 6, 4);

    // Legs and webbed feet.
    for (int leg : {legLeft, legRight}) {
        const float z = leg == legLeft ? kHipLeft.Z : -kHipLeft.Z;
        m.addLimb(feet, leg, {0.f, 0.14f, z}, {0.01f, 0.02f, z}, 0.02f, 0.015f, 6);
        m.addTriangle(feet, leg, {0.01f, 0.012f, z}, {0.09f, 0.008f, z + 0.05f}, {0.1f, 0.008f, z - 0.04f}, true);
        m.addSphere(feet, leg, place({0.05f, 0.008f, z}, {0.05f, 0.008f, 0.035f}), 8, 3);
    }

    // Waddle: legs alternate, the body rocks from side to side, the head bobs twice a step.
    const vector3df pitch(0.f, 0.f, 1.f), roll(1.f, 0.f, 0.f);
    addSwing(m, legLeft, pitch, 0.f, kLegSwingDegrees, 0.f, kDuckLoopFrames, kKeysPerLoop);
    addSwing(m, legRight, pitch, 0.f, -kLegSwingDegrees, 0.f, kDuckLoopFrames, kKeysPerLoop);
    addSwing(m, body, roll, 0.f, kBodyRockDegrees, 0.25f, kDuckLoopFrames, kKeysPerLoop);
    for (int i = 0; i <= kKeysPerLoop + 1; ++i) {
        const int frame = i <= kKeysPerLoop ? kDuckLoopFrames * i / kKeysPerLoop : kDuckLoopFrames + 1;
        m.addKey(head, frame, pitch, (i % 2 == 0) ? 0.f : -kHeadBobDegrees);
    }

    // Into the file's axes: forward (+x) becomes -y, up (+y) becomes -z, +z becomes +x.
    m.rotateAll(basis({0.f, -1.f, 0.f}, {0.f, 0.f, -1.f}, {1.f, 0.f, 0.f}));
    return m;
}

} // namespace mesh
