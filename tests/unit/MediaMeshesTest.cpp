// The generated meshes as the game uses them: they load, the room maps the canvases onto
// the wall and the floor, the characters have their sizes, stand the right way up under
// the game's node rotations, and loop their animations over the intended frame ranges.
#include "TestDevices.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace irr;
using core::vector3df;
using testsupport::NullDeviceTest;

namespace {

// Side of the square canvas pictures. Texture coordinates run from 0 to 1 across a canvas, so this
// factor turns them into pixels.
constexpr float kCanvasPixels = 512.f;

// Every vertex position of a buffer of the node's mesh at its current frame, in world space.
std::vector<vector3df> worldVertices(scene::IAnimatedMeshSceneNode* node, u32 buffer) {
    // The frame number is cut to a whole one, so a node held between two frames is measured at the
    // earlier.
    scene::IMesh* mesh = node->getMesh()->getMesh(static_cast<s32>(node->getFrameNr()));
    scene::IMeshBuffer* mb = mesh->getMeshBuffer(buffer);
    core::matrix4 transform = node->getAbsoluteTransformation();
    std::vector<vector3df> out;
    for (u32 i = 0; i < mb->getVertexCount(); ++i) {
        // A copy, so that moving the point into world space leaves the mesh's own vertex alone.
        vector3df p = mb->getPosition(i);
        transform.transformVect(p);
        out.push_back(p);
    }
    return out;
}

// Every vertex of the node's mesh at its current frame with this colour, in world space: the
// parts of a model drawn as one buffer, each vertex coloured as its material.
std::vector<vector3df> worldVertices(scene::IAnimatedMeshSceneNode* node, video::SColorf colour) {
    scene::IMesh* mesh = node->getMesh()->getMesh(static_cast<s32>(node->getFrameNr()));
    // Compared as 8-bit channels, so the match is exact: 0.02 becomes 5, 0.35 becomes 89. Alpha
    // takes part too, and SColorf's default of 1 becomes 255.
    const video::SColor wanted = colour.toSColor();
    std::vector<vector3df> out;
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
        // Has one entry for each vertex in buffer order, so index i means the same vertex here and
        // in the raw array below.
        const std::vector<vector3df> all = worldVertices(node, b);
        const scene::IMeshBuffer* mb = mesh->getMeshBuffer(b);
        // The cast below holds only for the standard layout. Other vertex types are larger, and
        // stepping through them as S3DVertex would read the wrong bytes, so such buffers add
        // nothing to the result.
        if (mb->getVertexType() != video::EVT_STANDARD)
            continue;
        const auto* vertices = static_cast<const video::S3DVertex*>(mb->getVertices());
        for (u32 i = 0; i < mb->getVertexCount(); ++i)
            if (vertices[i].Color == wanted)
                out.push_back(all[i]);
    }
    return out;
}

vector3df centroid(const std::vector<vector3df>& points) {
    vector3df sum;
    for (const vector3df& p : points)
        sum += p;
    // No points give the zero vector instead of a division by zero. Callers that would mistake
    // that for a real position check for emptiness first.
    return points.empty() ? sum : sum / static_cast<f32>(points.size());
}

core::aabbox3df boxOf(const std::vector<vector3df>& points) {
    // Starts from a real point, because a default box would pull in space around the origin. An
    // empty list makes at() throw.
    core::aabbox3df box(points.at(0));
    for (const vector3df& p : points)
        box.addInternalPoint(p);
    return box;
}

class MediaMeshesTest : public NullDeviceTest {
protected:
    // A node as the game makes it, frozen at a frame, with joints readable.
    scene::IAnimatedMeshSceneNode* addNode(const char* name, const vector3df& rotation = {},
                                           const vector3df& position = {}, f32 frame = 0.f) {
        // Returns null when the mesh does not load, which callers assert on. The order below
        // matters: joints have to exist and the transform has to be set before showFrame runs its
        // animation passes.
        scene::IAnimatedMesh* mesh = smgr->getMesh(name);
        if (!mesh)
            return nullptr;
        scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh);
        node->setJointMode(scene::EJUOR_READ);
        // With speed zero the time passed to OnAnimate does not move the frame on, so the pose
        // stays at the one asked for.
        node->setAnimationSpeed(0.f);
        node->setPosition(position);
        node->setRotation(rotation);
        // Debris and the room may have no joints, and asking those for joint 0 would be an error.
        if (node->getJointCount() > 0)
            node->getJointNode(0u); // creates the joint nodes
        showFrame(node, frame);
        return node;
    }
    // Bones take their absolute positions from the node's transform of the previous
    // animation pass, so a second pass brings them up to date.
    static void showFrame(scene::IAnimatedMeshSceneNode* node, f32 frame) {
        node->setCurrentFrame(frame);
        node->OnAnimate(1000);
        node->OnAnimate(1000);
    }
    // The result is in world space and so includes the node's own position. Tests that place the
    // node away from the origin subtract that position.
    vector3df jointPosition(scene::IAnimatedMeshSceneNode* node, const char* joint) {
        scene::IBoneSceneNode* bone = node->getJointNode(joint);
        return bone ? bone->getAbsolutePosition() : vector3df(1e9f, 1e9f, 1e9f);
    }
};

// Canvas pixel that the room shows at a world point of a surface, through the texture
// coordinates of the triangle that contains it; (-1, -1) when no triangle does.
core::vector2df canvasPixelAt(scene::IAnimatedMeshSceneNode* room, u32 material, const vector3df& world) {
    scene::IMeshBuffer* mb = room->getMesh()->getMesh(0)->getMeshBuffer(material);
    const core::matrix4 transform = room->getAbsoluteTransformation();
    const u16* indices = mb->getIndices();
    // Written as i + 2 < count because count - 2 would wrap for an empty buffer.
    for (u32 i = 0; i + 2 < mb->getIndexCount(); i += 3) {
        vector3df p[3];
        core::vector2df uv[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = mb->getPosition(indices[i + k]);
            transform.transformVect(p[k]);
            uv[k] = mb->getTCoords(indices[i + k]);
        }
        // Barycentric coordinates in the triangle's plane.
        const vector3df v0 = p[1] - p[0], v1 = p[2] - p[0], v2 = world - p[0];
        // Solves for the weights b and c that carry v2 along the two edges. For the triangle
        // (0,0), (1,0), (0,1) and the point (0.25, 0.5) the result is b = 0.25, c = 0.5 and a =
        // 0.25.
        const f32 d00 = v0.dotProduct(v0), d01 = v0.dotProduct(v1), d11 = v1.dotProduct(v1);
        const f32 d20 = v2.dotProduct(v0), d21 = v2.dotProduct(v1);
        const f32 denominator = d00 * d11 - d01 * d01;
        const f32 b = (d11 * d20 - d01 * d21) / denominator, c = (d00 * d21 - d01 * d20) / denominator;
        const f32 a = 1.f - b - c;
        // The weights describe only the point's projection onto the plane. Rebuilding the point
        // from them and measuring the gap turns away points in front of or behind the triangle.
        const f32 off = std::fabs((p[0] * a + p[1] * b + p[2] * c - world).getLength());
        // The small negative allowance keeps a point on an edge shared by two triangles from
        // slipping between them through rounding.
        if (a >= -1e-4f && b >= -1e-4f && c >= -1e-4f && off < 1e-3f)
            return (uv[0] * a + uv[1] * b + uv[2] * c) * kCanvasPixels;
    }
    return {-1.f, -1.f};
}

} // namespace

TEST_F(MediaMeshesTest, EveryMeshLoads) {
    for (const char* name : {"walls.b3d", "person.b3d", "interior.b3d", "duck.x", "demon.b3d", "shell.b3d",
                             "person_gib0.b3d", "person_gib1.b3d", "person_gib2.b3d"}) {
        scene::IAnimatedMesh* mesh = smgr->getMesh(name);
        ASSERT_NE(mesh, nullptr) << name;
        EXPECT_GT(mesh->getMeshBufferCount(), 0u) << name;
    }
}

// Many of these are skinned on the CPU every frame and may be drawn by a software renderer,
// so each mesh keeps to a vertex budget (all buffers of the first frame).
TEST_F(MediaMeshesTest, MeshesKeepToTheirVertexBudgets) {
    struct Case {
        const char* name;
        u32 maxVertices;
    };
    const Case cases[] = {{"person.b3d", 2500},      {"interior.b3d", 2000},    {"demon.b3d", 2500},
                          {"duck.x", 2000},          {"walls.b3d", 300},       {"shell.b3d", 250},
                          {"person_gib0.b3d", 400},  {"person_gib1.b3d", 400},  {"person_gib2.b3d", 400}};
    for (const Case& c : cases) {
        scene::IAnimatedMesh* mesh = smgr->getMesh(c.name);
        ASSERT_NE(mesh, nullptr) << c.name;
        // The first frame is enough, because skinning moves vertices but does not add any.
        scene::IMesh* frame = mesh->getMesh(0);
        u32 vertices = 0;
        for (u32 b = 0; b < frame->getMeshBufferCount(); ++b)
            vertices += frame->getMeshBuffer(b)->getVertexCount();
        EXPECT_LE(vertices, c.maxVertices) << c.name;
        // Puts the count in the test report as well as on the console, so growth can be seen
        // before a budget is broken.
        RecordProperty(c.name, static_cast<int>(vertices));
        std::printf("%s: %u vertices\n", c.name, vertices);
    }
}

TEST_F(MediaMeshesTest, RoomHasWallThenFloorThenOnlyRoomsBehindTheWall) {
    // Turning by -90 degrees about x brings the file's z axis up to the world's y. All the limits
    // below are in that turned space.
    scene::IAnimatedMeshSceneNode* room = addNode("walls.b3d", {-90.f, 0.f, 0.f});
    ASSERT_NE(room, nullptr);
    // Wall, floor and at least one surface behind; with fewer, the loop from material 2 would
    // check nothing.
    ASSERT_GE(room->getMaterialCount(), 3u);

    const core::aabbox3df wall = boxOf(worldVertices(room, 0));
    EXPECT_NEAR(wall.MinEdge.X, -8.f, 1e-3f);
    EXPECT_NEAR(wall.MaxEdge.X, 8.f, 1e-3f);
    EXPECT_NEAR(wall.MinEdge.Y, 0.f, 1e-3f);
    EXPECT_NEAR(wall.MaxEdge.Y, 12.f, 1e-3f);
    EXPECT_NEAR(wall.MinEdge.Z, 0.f, 1e-3f);
    EXPECT_NEAR(wall.MaxEdge.Z, 0.f, 1e-3f);

    // A square of 22 by 22 centred on x 0, z 7. It reaches 4 units behind the wall, which stands
    // at z 0.
    const core::aabbox3df floor = boxOf(worldVertices(room, 1));
    EXPECT_NEAR(floor.MinEdge.X, -11.f, 1e-3f);
    EXPECT_NEAR(floor.MaxEdge.X, 11.f, 1e-3f);
    EXPECT_NEAR(floor.MinEdge.Z, -4.f, 1e-3f);
    EXPECT_NEAR(floor.MaxEdge.Z, 18.f, 1e-3f);
    EXPECT_NEAR(floor.MinEdge.Y, 0.f, 1e-3f);
    EXPECT_NEAR(floor.MaxEdge.Y, 0.f, 1e-3f);

    for (u32 m = 2; m < room->getMaterialCount(); ++m) {
        const core::aabbox3df box = boxOf(worldVertices(room, m));
        EXPECT_LE(box.MaxEdge.Z, 1e-3f) << "material " << m << " must stay behind the wall";
        EXPECT_GE(box.MinEdge.Y, 5.f) << "material " << m;
    }
    // The detail map needs the second texture-coordinate set.
    for (u32 m = 0; m < room->getMaterialCount(); ++m)
        EXPECT_EQ(room->getMesh()->getMesh(0)->getMeshBuffer(m)->getVertexType(), video::EVT_2TCOORDS);
}

TEST_F(MediaMeshesTest, RoomTextureCoordinatesPlaceTheCanvases) {
    scene::IAnimatedMeshSceneNode* room = addNode("walls.b3d", {-90.f, 0.f, 0.f});
    ASSERT_NE(room, nullptr);
    struct Case {
        u32 material;
        vector3df world;
        f32 x, y; // canvas pixel
    };
    // On the wall a pixel is x * 32 + 256 across, and rows count down from 512 at 512 / 12 per
    // unit, so (0, 4) lands at 256, 341.3. The floor runs backwards on both axes: x 10 is 21 units
    // from the edge at -11 and gives 512 - 488.7 = 23.3.
    const Case cases[] = {
        {0, {0.f, 4.f, 0.f}, 256.f, 512.f - 4.f * 512.f / 12.f},
        {0, {-7.5f, 1.f, 0.f}, 16.f, 512.f - 512.f / 12.f},
        {0, {6.f, 11.5f, 0.f}, 448.f, 512.f - 11.5f * 512.f / 12.f},
        {0, {2.f, 8.f, 0.f}, 320.f, 512.f - 8.f * 512.f / 12.f},
        {1, {0.f, 0.f, 7.f}, 256.f, 256.f},
        {1, {10.f, 0.f, 17.f}, 512.f - 21.f * 512.f / 22.f, 512.f - 21.f * 512.f / 22.f},
        {1, {-10.f, 0.f, -3.f}, 512.f - 1.f * 512.f / 22.f, 512.f - 1.f * 512.f / 22.f},
        {1, {3.3f, 0.f, 2.2f}, 512.f - 14.3f * 512.f / 22.f, 512.f - 6.2f * 512.f / 22.f},
    };
    for (const Case& c : cases) {
        const core::vector2df pixel = canvasPixelAt(room, c.material, c.world);
        EXPECT_NEAR(pixel.X, c.x, 0.05f) << "at " << c.world.X << "," << c.world.Y << "," << c.world.Z;
        EXPECT_NEAR(pixel.Y, c.y, 0.05f) << "at " << c.world.X << "," << c.world.Y << "," << c.world.Z;
    }
}

TEST_F(MediaMeshesTest, WindowsAreOpenAndShowADarkRoomBehind) {
    scene::IAnimatedMeshSceneNode* room = addNode("walls.b3d", {-90.f, 0.f, 0.f});
    ASSERT_NE(room, nullptr);
    const vector3df eye(0.f, 1.f, 10.f);
    for (f32 c : {-4.4f, 0.f, 4.4f}) {
        const vector3df opening(c, 7.f, 0.f);
        // Uses the "no triangle" answer of canvasPixelAt as proof of a hole: wall material at this
        // point would return a real pixel.
        EXPECT_EQ(canvasPixelAt(room, 0, opening).X, -1.f) << "the wall is open at x " << c;
        // The line of sight through the lower opening ends on the back room's far wall.
        const core::line3df sight(eye, eye + (opening - eye) * 2.f);
        f32 nearest = 1e9f;
        vector3df nearestHit;
        // Skips the wall and the floor, so only surfaces behind the windows can stop the line.
        for (u32 m = 2; m < room->getMaterialCount(); ++m) {
            const std::vector<vector3df> v = worldVertices(room, m);
            scene::IMeshBuffer* mb = room->getMesh()->getMesh(0)->getMeshBuffer(m);
            for (u32 i = 0; i + 2 < mb->getIndexCount(); i += 3) {
                const core::triangle3df tri(v[mb->getIndices()[i]], v[mb->getIndices()[i + 1]],
                                            v[mb->getIndices()[i + 2]]);
                vector3df hit;
                // Triangles come in file order, not by distance, so every hit is compared and the
                // closest to the eye is kept.
                if (tri.getIntersectionWithLimitedLine(sight, hit) && hit.getDistanceFrom(eye) < nearest) {
                    nearest = hit.getDistanceFrom(eye);
                    nearestHit = hit;
                }
            }
        }
        // The distance starts at 1e9, so a value still that large means that nothing was hit.
        ASSERT_LT(nearest, 1e8f) << "sky shows through the window at x " << c;
        // The first surface met must be at least 4 units behind the wall; a side or ceiling nearer
        // than that would fail here.
        EXPECT_LE(nearestHit.Z, -4.f) << "window at x " << c;
    }
}

TEST_F(MediaMeshesTest, CharacterAndDebrisSizes) {
    struct Case {
        const char* name;
        f32 minLongest, maxLongest;
    };
    const Case cases[] = {{"shell.b3d", 0.14f, 0.17f},     {"person_gib0.b3d", 0.1f, 0.3f},
                          {"person_gib1.b3d", 0.1f, 0.3f}, {"person_gib2.b3d", 0.1f, 0.3f},
                          {"interior.b3d", 0.4f, 0.8f}};
    for (const Case& c : cases) {
        scene::IAnimatedMeshSceneNode* node = addNode(c.name);
        ASSERT_NE(node, nullptr) << c.name;
        // The node's own box, before rotation and position. The duck and the demon are measured by
        // the transformed box instead, because their sizes count only once they are turned as in
        // the game.
        const vector3df e = node->getBoundingBox().getExtent();
        const f32 longest = core::max_(e.X, e.Y, e.Z);
        EXPECT_GE(longest, c.minLongest) << c.name;
        EXPECT_LE(longest, c.maxLongest) << c.name;
    }

    scene::IAnimatedMeshSceneNode* person = addNode("person.b3d");
    ASSERT_NE(person, nullptr);
    const core::aabbox3df body = person->getBoundingBox();
    EXPECT_NEAR(body.getExtent().Y, 1.8f, 0.05f);
    EXPECT_LE(body.getExtent().Z, 0.21f);
    EXPECT_NEAR(body.getCenter().Y, 0.f, 0.05f) << "origin at the middle of the body";

    scene::IAnimatedMeshSceneNode* duck = addNode("duck.x", {90.f, -90.f, 0.f});
    ASSERT_NE(duck, nullptr);
    const core::aabbox3df duckBox = duck->getTransformedBoundingBox();
    EXPECT_NEAR(duckBox.getExtent().Y, 0.5f, 0.04f);
    EXPECT_NEAR(duckBox.MinEdge.Y, 0.f, 0.01f) << "origin between the feet";

    scene::IAnimatedMeshSceneNode* demon = addNode("demon.b3d", {0.f, -90.f, 0.f});
    ASSERT_NE(demon, nullptr);
    const vector3df demonExtent = demon->getTransformedBoundingBox().getExtent();
    // Takes the longer horizontal side, so the check does not depend on which axis the turned body
    // lies along.
    EXPECT_NEAR(core::max_(demonExtent.X, demonExtent.Z), 1.2f, 0.1f);
    EXPECT_NEAR(demon->getTransformedBoundingBox().getCenter().Y, 0.f, 0.15f) << "origin at the centre";
}

TEST_F(MediaMeshesTest, PersonStandsUprightFacingTheCamera) {
    scene::IAnimatedMeshSceneNode* person = addNode("person.b3d");
    ASSERT_NE(person, nullptr);
    // The node stands at the origin and the body is about 1.8 high around it, so heights here run
    // from roughly -0.9 to 0.9.
    const vector3df head = jointPosition(person, "head");
    EXPECT_GT(head.Y, 0.5f);
    EXPECT_GT(jointPosition(person, "arm_l").Y, 0.4f);
    EXPECT_LT(jointPosition(person, "leg_l").Y, 0.f);
    // The person is one buffer: its parts are told apart by their colours.
    EXPECT_EQ(person->getMesh()->getMeshBufferCount(), 1u) << "drawn in one call";
    const std::vector<vector3df> pupilVertices = worldVertices(person, video::SColorf(0.02f, 0.02f, 0.02f));
    const std::vector<vector3df> hair = worldVertices(person, video::SColorf(0.35f, 0.2f, 0.08f));
    ASSERT_FALSE(pupilVertices.empty());
    ASSERT_FALSE(hair.empty());
    const vector3df pupils = centroid(pupilVertices);
    EXPECT_GT(pupils.Z, 0.07f) << "the face looks towards +z";
    // Compared with the pupils and not with a fixed depth, so it holds the order of the parts even
    // if the head moves a little.
    EXPECT_LT(centroid(hair).Z, pupils.Z - 0.05f) << "the hair sits behind the face";
    EXPECT_LT(boxOf(hair).MinEdge.Z, -0.08f) << "the hair covers the back of the head";
    EXPECT_GT(pupils.Y, 0.65f);
}

TEST_F(MediaMeshesTest, DuckStandsOnItsFeetFacingItsWalk) {
    for (f32 heading : {1.f, -1.f}) {
        // Away from the origin on purpose: a joint that did not follow the node's position would
        // give wrong offsets once this is subtracted.
        const vector3df at(2.f, 0.08f, 3.f);
        scene::IAnimatedMeshSceneNode* duck = addNode("duck.x", {90.f, heading * -90.f, 0.f}, at);
        ASSERT_NE(duck, nullptr);
        const vector3df head = jointPosition(duck, "head") - at;
        const vector3df body = jointPosition(duck, "body") - at;
        const vector3df leg = jointPosition(duck, "leg_l") - at;
        EXPECT_GT(head.Y, 0.25f) << "heading " << heading;
        // Multiplying by the heading lets one limit serve both ways: walking towards -x, a head at
        // -0.1 becomes 0.1.
        EXPECT_GT(head.X * heading, 0.05f) << "the head leads towards the walk, heading " << heading;
        EXPECT_NEAR(head.Z, 0.f, 0.05f) << "only the waddle leans it sideways";
        EXPECT_GT(body.Y, 0.1f);
        EXPECT_NEAR(leg.Y, 0.13f, 0.01f);
        EXPECT_NEAR(duck->getTransformedBoundingBox().MinEdge.Y, at.Y, 0.01f) << "feet at the origin";
    }
}

TEST_F(MediaMeshesTest, DemonIsUprightFacingItsFlight) {
    for (f32 d : {1.f, -1.f}) {
        scene::IAnimatedMeshSceneNode* demon = addNode("demon.b3d", {0.f, d * -90.f, 0.f});
        ASSERT_NE(demon, nullptr);
        // Materials in file order: skin, dark skin, horn, eye.
        const vector3df eyes = centroid(worldVertices(demon, 3));
        EXPECT_GT(eyes.X * d, 0.1f) << "the eyes look along the flight, direction " << d;
        EXPECT_GT(eyes.Y, 0.2f);
        EXPECT_LT(jointPosition(demon, "tail").X * d, 0.f) << "the tail trails";
        const vector3df wingLeft = jointPosition(demon, "wing_l"), wingRight = jointPosition(demon, "wing_r");
        // The absolute value is needed because turning the demon round swaps the sides on which
        // the two wings lie.
        EXPECT_GT(std::fabs(wingLeft.Z - wingRight.Z), 0.15f) << "wings spread across the flight";
    }
}

TEST_F(MediaMeshesTest, AnimationLoopsLastTheIntendedFrames) {
    struct Case {
        const char* name;
        f32 period;     // frame units from the start of the loop to its wrap
        const char* joint;
    };
    const Case cases[] = {{"person.b3d", 5000.f, "arm_l"}, {"duck.x", 100.f, "leg_l"},
                          {"demon.b3d", 2000.f, "wing_l"}};
    for (const Case& c : cases) {
        scene::IAnimatedMeshSceneNode* node = addNode(c.name);
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(node->getStartFrame(), 0) << c.name;
        EXPECT_FLOAT_EQ(static_cast<f32>(node->getEndFrame() - node->getStartFrame()), c.period) << c.name;
        // Seamless: the pose just before the wrap is the pose at the start.
        scene::IBoneSceneNode* joint = node->getJointNode(c.joint);
        ASSERT_NE(joint, nullptr) << c.name;
        showFrame(node, 0.f);
        // getRotation gives degrees and the quaternion wants radians. Quaternions are compared
        // because equal poses can have quite different Euler angles.
        const core::quaternion start(joint->getRotation() * core::DEGTORAD);
        showFrame(node, c.period - 0.01f);
        const core::quaternion end(joint->getRotation() * core::DEGTORAD);
        // q and -q are the same turn, hence the absolute value. The dot product is the cosine of
        // half the angle between the poses, so 0.9999 allows about 1.6 degrees, and the 0.99 below
        // demands more than about 16.
        EXPECT_GT(std::fabs(start.dotProduct(end)), 0.9999f) << c.name;
        // A quarter of a loop later the joint has swung well away.
        showFrame(node, c.period / 4.f);
        const core::quaternion quarter(joint->getRotation() * core::DEGTORAD);
        EXPECT_LT(std::fabs(start.dotProduct(quarter)), 0.99f) << c.name;
    }
}

TEST_F(MediaMeshesTest, PersonArmsWindmillAndLegsKick) {
    // Frame 1250 is a quarter of the 5000-frame loop, and 3750 for the kick below is three
    // quarters.
    scene::IAnimatedMeshSceneNode* person = addNode("person.b3d", {}, {}, 1250.f);
    ASSERT_NE(person, nullptr);
    // A quarter into the loop the left arm is at its full swing: 120 degrees about z, so the
    // hand (below the shoulder at rest) is raised above it.
    const vector3df armRotation = person->getJointNode("arm_l")->getRotation();
    EXPECT_NEAR(armRotation.Z, 120.f, 1.f);
    EXPECT_NEAR(armRotation.X, 0.f, 1.f);
    scene::IAnimatedMeshSceneNode* kick = addNode("person.b3d", {}, {}, 3750.f);
    const vector3df legRotation = kick->getJointNode("leg_l")->getRotation();
    // Angles may come back in the range 0 to 360, so 320 is first brought to -40. The absolute
    // value then accepts a kick to either side.
    EXPECT_NEAR(std::fabs(legRotation.X > 180.f ? legRotation.X - 360.f : legRotation.X), 40.f, 1.f);
}
