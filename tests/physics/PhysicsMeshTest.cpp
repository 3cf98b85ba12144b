// Meshes (built-in and from files), mesh colliders, and the debug lines of collider shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/TempContent.h"

namespace kw {
namespace {

using test::PhysicsScene;

// Checks mesh data first and then meshes at work in the simulation. Built-in shapes are compared
// with known triangle counts and bounds and tested for outward winding; mesh files are written to
// temporary content and either load or return an error that names the fault. Later tests put a
// loaded mesh on a MeshCollider, drop bodies on it, move and swap it, and count the lines
// DrawDebug emits. LoadAsset hands back a mesh that tests false on failure and puts the reason in
// the string passed to it.
struct BuiltinCase {
    const char* name;
    // Counted over the whole mesh, all submeshes together.
    size_t triangles;
    vec3 lo, hi;  // bounds
};

std::ostream& operator<<(std::ostream& os, const BuiltinCase& c) { return os << c.name; }

class PhysicsMeshBuiltin : public ::testing::TestWithParam<BuiltinCase> {};

TEST_P(PhysicsMeshBuiltin, HasItsShapeAndOutwardFaces) {
    const BuiltinCase& bc = GetParam();
    std::string error;
    // The case name doubles as the asset name after "builtin:", so renaming a row changes what is
    // loaded.
    auto mesh = Mesh::LoadAsset(std::string("builtin:") + bc.name, error);
    ASSERT_TRUE(mesh) << error;
    EXPECT_EQ(mesh->triangleCount(), bc.triangles);
    // One normal per vertex is needed before the winding loop, which uses the same index for both
    // arrays.
    ASSERT_EQ(mesh->normals.size(), mesh->vertices.size());
    // Starting from the opposite infinities lets the first vertex set both bounds, and a mesh
    // without vertices fails the comparison instead of passing.
    vec3 lo(INFINITY), hi(-INFINITY);
    for (vec3 v : mesh->vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    EXPECT_LT(glm::distance(lo, bc.lo), 1e-5f);
    EXPECT_LT(glm::distance(hi, bc.hi), 1e-5f);
    // Every face winds so that cross(b - a, c - a) points the way its vertices' normals do.
    for (const auto& sub : mesh->subMeshes)
        for (size_t i = 0; i < sub.size(); i += 3) {
            vec3 a = mesh->vertices[sub[i]], b = mesh->vertices[sub[i + 1]], c = mesh->vertices[sub[i + 2]];
            vec3 face = glm::cross(b - a, c - a);
            // A face without area has a zero cross product and so no direction to compare;
            // stopping here keeps the dot product below meaningful.
            ASSERT_GT(glm::length(face), 0) << "triangle " << i / 3 << " is degenerate";
            // The sum is left unnormalised because only the sign of the dot product counts. Using
            // all three normals suits smooth shapes, where no single vertex normal equals that of
            // the face.
            vec3 n = mesh->normals[sub[i]] + mesh->normals[sub[i + 1]] + mesh->normals[sub[i + 2]];
            EXPECT_GT(glm::dot(face, n), 0) << "triangle " << i / 3;
        }
}

// The counts follow from the shapes: 6 faces of 2 triangles make 12 for the cube, and 200 is 10 *
// 10 squares of 2. The sphere's 24 * 16 * 2 = 768 loses 24 at each pole, where a square shrinks to
// one triangle, leaving 720.
INSTANTIATE_TEST_SUITE_P(Physics, PhysicsMeshBuiltin,
                         ::testing::Values(BuiltinCase{"cube", 12, vec3(-0.5f), vec3(0.5f)},
                                           BuiltinCase{"plane", 200, vec3(-5, 0, -5), vec3(5, 0, 5)},
                                           BuiltinCase{"sphere", 24 * 16 * 2 - 2 * 24, vec3(-0.5f), vec3(0.5f)}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FileCase {
    const char* name;
    const char* text;
    // Compared as a substring, and must not be null. An empty string marks a row that has to load.
    const char* error;  // part of the expected error; empty: loads
};

std::ostream& operator<<(std::ostream& os, const FileCase& c) { return os << c.name; }

class PhysicsMeshFile : public ::testing::TestWithParam<FileCase> {};

// A row that loads is held to the quad's figures, 4 vertices and 2 triangles, so another valid
// file would need its own expectations. A row that fails must name both the fault and the file.
TEST_P(PhysicsMeshFile, LoadsOrSaysWhatIsWrong) {
    const FileCase& fc = GetParam();
    test::TempContent content;
    auto file = content.Write("meshes/m.json", fc.text);
    std::string error;
    auto mesh = Mesh::LoadAsset(file.string(), error);
    if (std::string(fc.error).empty()) {
        ASSERT_TRUE(mesh) << error;
        EXPECT_EQ(mesh->vertices.size(), 4u);
        EXPECT_EQ(mesh->triangleCount(), 2u);
        // The quad's text has no normals. Its first triangle, 0 3 1, has edges (0,0,1) and
        // (1,0,0), whose cross product is (0,1,0), so the computed normal points up.
        EXPECT_NEAR(mesh->normals[0].y, 1, 1e-5f) << "normals are averaged from the faces when absent";
    } else {
        EXPECT_FALSE(mesh);
        EXPECT_NE(error.find(fc.error), std::string::npos) << error;
        EXPECT_NE(error.find("m.json"), std::string::npos) << error;
    }
}

// The bad rows each break one rule, and the expected text often gives the index of the culprit. In
// "IndexOutOfRange" three vertices allow indices 0 to 2, so the 3 at position 2 is the first value
// too large. 1e300 is a valid JSON number but lies far above the largest float, about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsMeshFile,
    ::testing::Values(
        FileCase{
            "Quad",
            R"({"format": "keyway-mesh/1", "vertices": [[0,0,0],[1,0,0],[1,0,1],[0,0,1]], "triangles": [0,3,1, 1,3,2]})",
            ""},
        FileCase{"NotJson", "{", "not valid JSON"},
        FileCase{"WrongFormat", R"({"format": "mesh/9", "vertices": [], "triangles": []})", "keyway-mesh/1"},
        FileCase{"IndexOutOfRange",
                 R"({"format": "keyway-mesh/1", "vertices": [[0,0,0],[1,0,0],[1,0,1]], "triangles": [0,1,3]})",
                 "\"triangles\"[2]"},
        FileCase{"NotWholeTriangles",
                 R"({"format": "keyway-mesh/1", "vertices": [[0,0,0],[1,0,0],[1,0,1]], "triangles": [0,1]})",
                 "multiple of 3"},
        FileCase{"BadVertex",
                 R"({"format": "keyway-mesh/1", "vertices": [[0,0],[1,0,0],[1,0,1]], "triangles": [0,1,2]})",
                 "\"vertices\"[0]"},
        FileCase{"VertexBeyondAFloat",
                 R"({"format": "keyway-mesh/1", "vertices": [[0,0,0],[1e300,0,0],[1,0,1]], "triangles": [0,1,2]})",
                 "\"vertices\"[1]: [1e+300,0,0] has a number out of range for a float"},
        FileCase{"ColourAboveOne",
                 R"({"format": "keyway-mesh/1", "vertices": [[0,0,0],[1,0,0],[1,0,1]], "triangles": [0,1,2],
                     "colors": [[1,1,1,1],[2147483648,0,0,1],[1,1,1,1]]})",
                 "\"colors\"[1]: colour components are 0 to 1"},
        FileCase{"ColourBelowZero",
                 R"({"format": "keyway-mesh/1", "vertices": [[0,0,0],[1,0,0],[1,0,1]], "triangles": [0,1,2],
                     "colors": [[1,1,1,1],[1,1,1,1],[0.5,-0.1,0,1]]})",
                 "\"colors\"[2]: colour components are 0 to 1"},
        FileCase{"UnknownKey", R"({"format": "keyway-mesh/1", "vertices": [], "triangles": [], "uv": []})",
                 "unknown key \"uv\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsMesh, UnknownBuiltinAndMissingFileAreErrors) {
    std::string error;
    EXPECT_FALSE(Mesh::LoadAsset("builtin:teapot", error));
    // The message must repeat the unknown name, so that a mistyped asset can be found from the
    // log.
    EXPECT_NE(error.find("teapot"), std::string::npos);
    EXPECT_FALSE(Mesh::LoadAsset("/nonexistent/mesh.json", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

// Changes a static mesh collider in three ways after the scene is set up, by scale, position and
// mesh, and checks that collisions and raycasts follow.
TEST(PhysicsMesh, BodiesLandOnAScaledMovedMeshCollider) {
    PhysicsScene s;
    std::string error;
    Object& ground = s.world.CreateObject("Ground");
    ground.transform().SetPosition(vec3(0, -1, 0));
    ground.transform().SetLocalScale(vec3(3, 1, 3));  // 30 x 30 m
    auto& mc = ground.AddComponent<MeshCollider>();
    mc.mesh = Asset<Mesh>(Mesh::LoadAsset("builtin:plane", error), "builtin:plane");
    // The plane is 10 m wide, so unscaled it would end at x = 5. At x = 12 and -12 the bodies land
    // only if the scale of 3, which reaches to 15, applies to the collider too.
    Rigidbody& ball = s.Ball("Ball", vec3(12, 2, 0), 0.5f);
    Rigidbody& crate = s.DynamicBox("Crate", vec3(-12, 2, 0));
    s.Steps(100);
    // Both bodies reach 0.5 m below their centre, so on ground at y = -1 they rest at -0.5.
    EXPECT_NEAR(ball.transform().position().y, -0.5f, 0.02f);
    EXPECT_NEAR(crate.transform().position().y, -0.5f, 0.02f);
    // Moving the static mesh moves what collides with it.
    ground.transform().SetPosition(vec3(0, -2, 0));
    // The crate was at rest by now, so it has to be woken by the ground leaving it; a sleeping
    // body would hang at -0.5.
    s.Steps(100);
    EXPECT_NEAR(crate.transform().position().y, -1.5f, 0.02f) << "it woke and fell onto the moved ground";
    RaycastHit hit;
    // x = 5, z = 5 is clear of the ball and the crate, so the ray meets the ground at y = -2, a
    // distance of 2.
    ASSERT_TRUE(s.physics.Raycast(vec3(5, 0, 5), vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.collider, &mc);
    EXPECT_NEAR(hit.distance, 2, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f);
    // A different mesh replaces the shape: a cube of 3 x 1 x 3 m.
    mc.mesh = Asset<Mesh>(Mesh::LoadAsset("builtin:cube", error), "builtin:cube");
    // The new mesh is given a step to reach the physics before the ray is cast.
    s.Steps(1);
    ASSERT_TRUE(s.physics.Raycast(vec3(1, 5, 1), vec3(0, -1, 0), hit));
    // The ground is still at y = -2 and its vertical scale is 1, so the cube's top is at -2 + 0.5
    // = -1.5.
    EXPECT_NEAR(hit.point.y, -1.5f, 1e-3f);
}

TEST(PhysicsMesh, DebugLinesOutlineEachCollider) {
    PhysicsScene s;
    Object& box = s.Box("Box", vec3(3, 0, 0), vec3(2, 2, 2));
    s.Steps(1);
    std::vector<std::pair<vec3, vec3>> lines;
    s.physics.DrawDebug([&](vec3 a, vec3 b, Color) { lines.emplace_back(a, b); });
    ASSERT_EQ(lines.size(), 12u) << "a box's edges";
    for (auto& [a, b] : lines) {
        EXPECT_NEAR(glm::distance(a, b), 2, 1e-3f);
        // The box is centred at x = 3 and 2 m wide, so its corners lie at x = 2 or x = 4, each 1 m
        // from the centre.
        EXPECT_NEAR(std::abs(a.x - 3), 1, 1e-3f);
    }
    // A resting body adds its edges and, when asked, its contacts.
    s.Floor(-1);
    // Falls onto the box, whose top is at y = 1, and lies there after 60 steps, which provides the
    // contacts drawn further down.
    Rigidbody& crate = s.DynamicBox("Crate", vec3(3, 2, 0));
    s.Steps(60);
    lines.clear();
    s.physics.DrawDebug([&](vec3 a, vec3 b, Color) { lines.emplace_back(a, b); });
    size_t shapes = lines.size();
    // Three shapes of 12 edges: the box, the floor, which is drawn as a box too, and the crate.
    EXPECT_EQ(shapes, 36u);
    lines.clear();
    s.physics.DrawDebug([&](vec3 a, vec3 b, Color) { lines.emplace_back(a, b); }, true);
    EXPECT_GT(lines.size(), shapes) << "contact points drawn as short lines";
    // No step follows the two deactivations, so the drawing has to leave inactive colliders out at
    // once.
    box.SetActive(false);
    crate.object().SetActive(false);
    lines.clear();
    s.physics.DrawDebug([&](vec3 a, vec3 b, Color) { lines.emplace_back(a, b); });
    EXPECT_EQ(lines.size(), 12u) << "only the floor is left";
}

}  // namespace
}  // namespace kw
