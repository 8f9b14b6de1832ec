// The thrown person and the gore shown when one is pinned to the wall. The person
// faces +z, is 1.8 tall with its origin at the middle, and stays within 0.2 in depth
// so that it lies flat on the wall when pinned.
#include "MeshAssets.h"

namespace mesh {

namespace {

constexpr int kKeysPerLoop = 16;
constexpr float kArmSwingDegrees = 120.f;
constexpr float kLegKickDegrees = 40.f;

const vector3df kShoulderLeft(0.215f, 0.49f, 0.f); // the person's left is +x
const vector3df kHipLeft(0.09f, -0.04f, 0.f);
const vector3df kNeck(0.f, 0.58f, 0.f);

vector3df mirrored(const vector3df& v) { return {-v.X, v.Y, v.Z}; }

struct PersonMaterials {
    int skin, shirt, trousers, shoes, hair, eyeWhite, pupil, mouth, belt;
};

void addArm(Model& m, const PersonMaterials& mat, int bone, float side) {
    const vector3df shoulder(side * kShoulderLeft.X, kShoulderLeft.Y, 0.f);
    const vector3df elbow(side * 0.25f, 0.24f, 0.f);
    const vector3df wrist(side * 0.262f, 0.0f, 0.f);
    m.addLimb(mat.shirt, bone, shoulder, elbow, 0.058f, 0.05f, 8);
    m.addLimb(mat.skin, bone, elbow, wrist, 0.042f, 0.036f, 7);
    m.addSphere(mat.skin, bone, place({side * 0.265f, -0.055f, 0.f}, {0.048f, 0.062f, 0.04f}), 6, 4);
    // thumb
    m.addSphere(mat.skin, bone, place({side * 0.232f, -0.035f, 0.025f}, {0.018f, 0.03f, 0.016f}), 5, 3);
}

void addLeg(Model& m, const PersonMaterials& mat, int bone, float side) {
    const vector3df hip(side * kHipLeft.X, kHipLeft.Y, 0.f);
    const vector3df knee(side * 0.1f, -0.44f, 0.f);
    const vector3df ankle(side * 0.105f, -0.8f, 0.f);
    m.addLimb(mat.trousers, bone, hip, knee, 0.08f, 0.066f, 8);
    m.addLimb(mat.trousers, bone, knee, ankle, 0.066f, 0.055f, 8);
    m.addSphere(mat.shoes, bone, place({side * 0.108f, -0.852f, 0.025f}, {0.062f, 0.048f, 0.075f}), 6, 4);
}

void addHead(Model& m, const PersonMaterials& mat, int bone) {
    const vector3df centre(0.f, 0.745f, 0.f);
    m.addLimb(mat.skin, bone, {0.f, 0.54f, 0.f}, {0.f, 0.64f, 0.f}, 0.048f, 0.045f, 8);
    m.addSphere(mat.skin, bone, place(centre, {0.118f, 0.15f, 0.082f}), 12, 8);
    // ears
    for (float side : {-1.f, 1.f})
        m.addSphere(mat.skin, bone, place({side * 0.118f, 0.74f, -0.005f}, {0.022f, 0.035f, 0.018f}), 5, 3);
    // Hair: a cap over the top and the back, with a fringe.
    m.addSphere(mat.hair, bone, place({0.f, 0.8f, -0.012f}, {0.126f, 0.1f, 0.087f}), 12, 7);
    m.addSphere(mat.hair, bone, place({0.f, 0.74f, -0.035f}, {0.121f, 0.13f, 0.06f}), 10, 6);
    for (float x : {-0.06f, 0.f, 0.06f})
        m.addSphere(mat.hair, bone, place({x, 0.84f, 0.045f}, {0.05f, 0.035f, 0.035f}, {0, 0, x * 200.f}), 5, 3);
    // Wide eyes, raised brows, open mouth: panic.
    for (float side : {-1.f, 1.f}) {
        m.addSphere(mat.eyeWhite, bone, place({side * 0.046f, 0.758f, 0.064f}, {0.034f, 0.04f, 0.02f}), 6, 4);
        m.addSphere(mat.pupil, bone, place({side * 0.042f, 0.752f, 0.081f}, {0.014f, 0.016f, 0.006f}), 5, 3);
        m.addBox(mat.hair, bone,
                 place({side * 0.05f, 0.815f, 0.072f}, {0.05f, 0.013f, 0.012f}, {0.f, 0.f, side * -18.f}));
    }
    m.addSphere(mat.skin, bone, place({0.f, 0.71f, 0.075f}, {0.022f, 0.026f, 0.018f}), 5, 3); // nose
    m.addSphere(mat.mouth, bone, place({0.f, 0.652f, 0.06f}, {0.04f, 0.03f, 0.022f}), 6, 4);
}

} // namespace

Model buildPerson() {
    Model m;
    PersonMaterials mat;
    mat.skin = m.addMaterial("skin", {0.98f, 0.76f, 0.6f});
    mat.shirt = m.addMaterial("shirt", {0.1f, 0.55f, 0.95f});
    mat.trousers = m.addMaterial("trousers", {0.16f, 0.17f, 0.26f});
    mat.shoes = m.addMaterial("shoes", {0.25f, 0.13f, 0.06f});
    mat.hair = m.addMaterial("hair", {0.35f, 0.2f, 0.08f});
    mat.eyeWhite = m.addMaterial("eye_white", {1.f, 1.f, 1.f});
    mat.pupil = m.addMaterial("pupil", {0.02f, 0.02f, 0.02f});
    mat.mouth = m.addMaterial("mouth", {0.45f, 0.03f, 0.05f});
    mat.belt = m.addMaterial("belt", {0.1f, 0.07f, 0.05f});

    m.setOneBuffer(true);
    const int torso = m.addBone("torso", -1, {0.f, 0.f, 0.f});
    const int head = m.addBone("head", torso, kNeck);
    const int armLeft = m.addBone("arm_l", torso, kShoulderLeft);
    const int armRight = m.addBone("arm_r", torso, mirrored(kShoulderLeft));
    const int legLeft = m.addBone("leg_l", torso, kHipLeft);
    const int legRight = m.addBone("leg_r", torso, mirrored(kHipLeft));

    // Torso: shirt from the belt to the shoulders, trousers' seat below.
    m.addCylinder(mat.shirt, torso, place({0.f, -0.01f, 0.f}, {1.f, 0.55f, 0.48f}), 0.165f, 0.2f, 12, false);
    m.addSphere(mat.shirt, torso, place({0.f, 0.5f, 0.f}, {0.215f, 0.085f, 0.095f}), 12, 6);
    m.addSphere(mat.trousers, torso, place({0.f, -0.05f, 0.f}, {0.175f, 0.1f, 0.085f}), 12, 6);
    m.addCylinder(mat.belt, torso, place({0.f, -0.03f, 0.f}, {1.f, 0.045f, 0.5f}), 0.172f, 0.17f, 12, false);

    addHead(m, mat, head);
    addArm(m, mat, armLeft, 1.f);
    addArm(m, mat, armRight, -1.f);
    addLeg(m, mat, legLeft, 1.f);
    addLeg(m, mat, legRight, -1.f);

    // Flailing: the arms windmill in the body's plane, a quarter turn apart; the legs kick
    // forward and back against each other, out of phase with the arms.
    const vector3df inPlane(0.f, 0.f, 1.f), kick(1.f, 0.f, 0.f);
    addSwing(m, armLeft, inPlane, 0.f, kArmSwingDegrees, 0.f, kPersonLoopFrames, kKeysPerLoop);
    addSwing(m, armRight, inPlane, 0.f, -kArmSwingDegrees, 0.25f, kPersonLoopFrames, kKeysPerLoop);
    addSwing(m, legLeft, kick, 0.f, kLegKickDegrees, 0.5f, kPersonLoopFrames, kKeysPerLoop);
    addSwing(m, legRight, kick, 0.f, -kLegKickDegrees, 0.5f, kPersonLoopFrames, kKeysPerLoop);
    addSwing(m, head, inPlane, 0.f, 12.f, 0.1f, kPersonLoopFrames, kKeysPerLoop);
    return m;
}

Model buildInterior() {
    Model m;
    m.setOneBuffer(true);
    // Unlit: these colours show as they are. Big shapes, so that it reads from the camera.
    const int blood = m.addMaterial("blood", {0.8f, 0.03f, 0.06f}, true);
    const int cavity = m.addMaterial("cavity", {0.32f, 0.0f, 0.03f}, true);
    const int lung = m.addMaterial("lung", {1.f, 0.5f, 0.6f}, true);
    const int heart = m.addMaterial("heart", {0.95f, 0.08f, 0.1f}, true);
    const int liver = m.addMaterial("liver", {0.5f, 0.05f, 0.1f}, true);
    const int gut = m.addMaterial("gut", {1.f, 0.62f, 0.62f}, true);
    const int rib = m.addMaterial("rib", {1.f, 0.9f, 0.84f}, true);

    // The opened front, just in front of the shirt (which reaches z = 0.1), with torn
    // bloody edges around a dark hollow.
    m.addSphere(blood, -1, place({0.f, 0.23f, 0.085f}, {0.2f, 0.33f, 0.03f}), 12, 7);
    for (float side : {-1.f, 1.f})
        m.addSphere(blood, -1, place({side * 0.12f, 0.05f, 0.09f}, {0.08f, 0.1f, 0.025f}, {0, 0, side * 30.f}), 8, 5);
    m.addSphere(cavity, -1, place({0.f, 0.25f, 0.1f}, {0.16f, 0.28f, 0.022f}), 12, 7);
    for (float side : {-1.f, 1.f})
        m.addSphere(lung, -1, place({side * 0.08f, 0.34f, 0.112f}, {0.07f, 0.13f, 0.02f}), 8, 6);
    m.addSphere(heart, -1, place({0.02f, 0.27f, 0.128f}, {0.055f, 0.062f, 0.02f}, {0, 0, -25.f}), 8, 6);
    m.addSphere(liver, -1, place({-0.05f, 0.15f, 0.12f}, {0.09f, 0.05f, 0.018f}, {0, 0, 12.f}), 8, 6);
    // Coiled guts: a zigzag of fat pink tubes, one loop hanging out.
    const vector3df coil[] = {{-0.1f, 0.09f, 0.125f}, {0.1f, 0.085f, 0.128f}, {0.105f, 0.03f, 0.128f},
                              {-0.105f, 0.025f, 0.126f}, {-0.1f, -0.035f, 0.125f}, {0.09f, -0.04f, 0.13f},
                              {0.06f, -0.14f, 0.135f}, {-0.02f, -0.12f, 0.135f}};
    for (size_t i = 0; i + 1 < sizeof coil / sizeof coil[0]; ++i)
        m.addLimb(gut, -1, coil[i], coil[i + 1], 0.03f, 0.03f, 6);
    // Three pairs of ribs over the chest and the breastbone.
    m.addLimb(rib, -1, {0.f, 0.47f, 0.145f}, {0.f, 0.29f, 0.145f}, 0.014f, 0.012f, 5);
    for (int i = 0; i < 3; ++i) {
        const float y = 0.45f - 0.07f * i;
        for (float side : {-1.f, 1.f}) {
            const vector3df start(0.f, y, 0.145f), middle(side * 0.085f, y - 0.012f, 0.15f);
            const vector3df end(side * 0.15f, y - 0.05f, 0.13f);
            m.addLimb(rib, -1, start, middle, 0.011f, 0.012f, 5);
            m.addLimb(rib, -1, middle, end, 0.012f, 0.01f, 5);
        }
    }
    return m;
}

} // namespace mesh
