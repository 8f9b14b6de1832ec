// The demon. Modelled facing +x with +y up and the wings along z, origin at the body's
// centre, then turned so that it faces -z in the file: node rotation (0, -90, 0) takes
// file -z to world +x, and (0, 90, 0) to world -x.
#include "MeshAssets.h"

namespace mesh {

namespace {

constexpr int kKeysPerLoop = 8;
constexpr float kWingFlapDegrees = 50.f;
constexpr float kWingTip = 0.66f; // half the span

struct DemonMaterials {
    int skin, dark, horn, eye, membrane, bone, mouth, fang;
};

// A bat wing on the +z side (side = 1) or the -z side (side = -1), about its root.
void addWing(Model& m, const DemonMaterials& mat, int bone, float side) {
    const vector3df root(-0.03f, 0.13f, side * 0.1f);
    const vector3df wrist(-0.08f, 0.36f, side * 0.32f);
    const vector3df tip(-0.16f, 0.42f, side * kWingTip);
    const vector3df fingers[] = {tip, {-0.3f, 0.2f, side * 0.5f}, {-0.32f, 0.02f, side * 0.32f}};
    m.addLimb(mat.bone, bone, root, wrist, 0.022f, 0.016f, 6);
    for (const vector3df& f : fingers)
        m.addLimb(mat.bone, bone, wrist, f, 0.012f, 0.006f, 5);
    // Membrane between the arm and each finger, scalloped towards the body.
    const vector3df body(-0.16f, 0.0f, side * 0.1f);
    const vector3df scallops[] = {{-0.2f, 0.28f, side * 0.52f}, {-0.27f, 0.13f, side * 0.4f},
                                  {-0.24f, 0.03f, side * 0.2f}};
    m.addTriangle(mat.membrane, bone, root, wrist, body, true);
    m.addTriangle(mat.membrane, bone, wrist, fingers[0], scallops[0], true);
    m.addTriangle(mat.membrane, bone, wrist, scallops[0], fingers[1], true);
    m.addTriangle(mat.membrane, bone, wrist, fingers[1], scallops[1], true);
    m.addTriangle(mat.membrane, bone, wrist, scallops[1], fingers[2], true);
    m.addTriangle(mat.membrane, bone, wrist, fingers[2], scallops[2], true);
    m.addTriangle(mat.membrane, bone, wrist, scallops[2], body, true);
}

} // namespace

Model buildDemon() {
    Model m;
    DemonMaterials mat;
    mat.skin = m.addMaterial("skin", {0.85f, 0.08f, 0.05f});
    mat.dark = m.addMaterial("dark_skin", {0.55f, 0.04f, 0.03f});
    mat.horn = m.addMaterial("horn", {0.06f, 0.05f, 0.05f});
    mat.eye = m.addMaterial("eye", {1.f, 0.9f, 0.1f}, true);
    mat.membrane = m.addMaterial("membrane", {0.32f, 0.02f, 0.05f});
    mat.bone = m.addMaterial("wing_bone", {0.15f, 0.02f, 0.02f});
    mat.mouth = m.addMaterial("mouth", {0.1f, 0.0f, 0.02f});
    mat.fang = m.addMaterial("fang", {1.f, 1.f, 0.9f});

    const int body = m.addBone("body", -1, {0.f, 0.f, 0.f});
    const int wingLeft = m.addBone("wing_l", body, {-0.03f, 0.13f, 0.1f});
    const int wingRight = m.addBone("wing_r", body, {-0.03f, 0.13f, -0.1f});
    const int tail = m.addBone("tail", body, {-0.1f, -0.12f, 0.f});

    // Pot-bellied body leaning into the flight, head with horns, glowing eyes, fangs.
    m.addSphere(mat.skin, body, place({0.f, 0.f, 0.f}, {0.13f, 0.2f, 0.125f}, {0, 0, -12.f}), 12, 8);
    m.addSphere(mat.skin, body, place({0.07f, 0.27f, 0.f}, {0.11f, 0.1f, 0.1f}), 12, 8);
    m.addSphere(mat.skin, body, place({0.15f, 0.24f, 0.f}, {0.05f, 0.05f, 0.055f}), 8, 5); // snout
    for (float side : {-1.f, 1.f}) {
        m.addLimb(mat.horn, body, {0.07f, 0.34f, side * 0.06f}, {0.05f, 0.43f, side * 0.1f}, 0.028f, 0.018f, 6);
        m.addLimb(mat.horn, body, {0.05f, 0.43f, side * 0.1f}, {-0.02f, 0.5f, side * 0.09f}, 0.018f, 0.003f, 6);
        m.addSphere(mat.eye, body, place({0.15f, 0.3f, side * 0.048f}, {0.022f, 0.03f, 0.026f}), 8, 5);
        m.addSphere(mat.horn, body, place({0.169f, 0.3f, side * 0.05f}, {0.006f, 0.02f, 0.01f}), 6, 3);
        m.addBox(mat.horn, body, place({0.15f, 0.335f, side * 0.05f}, {0.03f, 0.01f, 0.05f}, {0, side * 25.f, 15.f}));
        m.addCylinder(mat.fang, body, place({0.185f, 0.215f, side * 0.025f}, {1.f, 0.04f, 1.f}, {0, 0, 180.f}),
                      0.01f, 0.0f, 5);
        // arms with claws reaching forward, legs tucked back
        m.addLimb(mat.skin, body, {0.02f, 0.12f, side * 0.11f}, {0.12f, 0.02f, side * 0.15f}, 0.035f, 0.028f, 6);
        m.addLimb(mat.skin, body, {0.12f, 0.02f, side * 0.15f}, {0.22f, 0.05f, side * 0.13f}, 0.028f, 0.022f, 6);
        m.addCylinder(mat.horn, body, place({0.24f, 0.05f, side * 0.13f}, {1.f, 0.05f, 1.f}, {0, 0, -80.f}),
                      0.012f, 0.f, 5);
        m.addLimb(mat.dark, body, {-0.01f, -0.14f, side * 0.06f}, {0.04f, -0.27f, side * 0.07f}, 0.05f, 0.035f, 7);
        m.addLimb(mat.dark, body, {0.04f, -0.27f, side * 0.07f}, {-0.06f, -0.38f, side * 0.07f}, 0.035f, 0.025f, 6);
        m.addSphere(mat.horn, body, place({-0.07f, -0.4f, side * 0.07f}, {0.04f, 0.022f, 0.03f}), 6, 4);
    }
    m.addSphere(mat.mouth, body, place({0.18f, 0.235f, 0.f}, {0.022f, 0.018f, 0.04f}), 8, 5);

    // Thin tail ending in an arrowhead.
    const vector3df tailPoints[] = {{-0.1f, -0.12f, 0.f}, {-0.26f, -0.22f, 0.f}, {-0.38f, -0.2f, 0.f},
                                    {-0.46f, -0.1f, 0.f}};
    for (int i = 0; i < 3; ++i)
        m.addLimb(mat.dark, tail, tailPoints[i], tailPoints[i + 1], 0.016f - 0.003f * i, 0.013f - 0.003f * i, 5);
    m.addTriangle(mat.horn, tail, {-0.43f, -0.11f, 0.f}, {-0.52f, -0.05f, 0.f}, {-0.45f, -0.02f, 0.f}, true);
    m.addTriangle(mat.horn, tail, {-0.46f, -0.1f, -0.035f}, {-0.52f, -0.05f, 0.f}, {-0.46f, -0.1f, 0.035f}, true);

    addWing(m, mat, wingLeft, 1.f);
    addWing(m, mat, wingRight, -1.f);

    // Wings flap together (mirror images); the tail swishes.
    const vector3df forward(1.f, 0.f, 0.f);
    addSwing(m, wingLeft, forward, -10.f, kWingFlapDegrees, 0.f, kDemonLoopFrames, kKeysPerLoop);
    addSwing(m, wingRight, forward, 10.f, -kWingFlapDegrees, 0.f, kDemonLoopFrames, kKeysPerLoop);
    addSwing(m, tail, vector3df(0.f, 1.f, 0.f), 0.f, 20.f, 0.3f, kDemonLoopFrames, kKeysPerLoop);

    // Into the file's axes: forward (+x) becomes -z, +z becomes +x.
    m.rotateAll(basis({0.f, 0.f, -1.f}, {0.f, 1.f, 0.f}, {1.f, 0.f, 0.f}));
    return m;
}

} // namespace mesh
