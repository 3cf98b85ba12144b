// Generated meshes, merging, and the mesh holder and renderer components (no GL).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/app/EngineTypes.h"
#include "engine/core/Mesh.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Content.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/TempContent.h"

namespace kw {
namespace {

// The signed volume a mesh encloses (divergence theorem): positive only when every face of a
// closed mesh is wound to face outward.
float SignedVolume(const Mesh& m) {
    // Each triangle and the origin span a tetrahedron of signed volume dot(a, cross(b, c)) / 6. On
    // a closed mesh the parts outside the surface cancel, so the origin need not lie inside. For a
    // unit cube centred on the origin each side gives 1 * 0.5 / 3 = 1/6, and six sides give 1.
    // Turning the winding round flips the sign.
    double v = 0;
    for (const auto& sub : m.subMeshes)
        for (size_t i = 0; i + 2 < sub.size(); i += 3)
            v += glm::dot(m.vertices[sub[i]], glm::cross(m.vertices[sub[i + 1]], m.vertices[sub[i + 2]])) / 6.0;
    return float(v);
}

// Faces whose winding disagrees with their vertices' normals.
int FacesAgainstNormals(const Mesh& m) {
    int wrong = 0;
    for (const auto& sub : m.subMeshes)
        for (size_t i = 0; i + 2 < sub.size(); i += 3) {
            const vec3 a = m.vertices[sub[i]], b = m.vertices[sub[i + 1]], c = m.vertices[sub[i + 2]];
            const vec3 face = glm::cross(b - a, c - a);
            // The cross product's length is twice the triangle's area. A collapsed triangle has no
            // direction, and its dot product near zero would count as a wrong face below.
            if (glm::length(face) < 1e-9f) continue;
            // The sum of the corner normals stands for their average: only the sign of the dot
            // product matters, so it isn't normalised.
            const vec3 n = m.normals[sub[i]] + m.normals[sub[i + 1]] + m.normals[sub[i + 2]];
            // A face at right angles to its normals counts as wrong too, not just one facing
            // backwards.
            if (glm::dot(face, n) <= 0) ++wrong;
        }
    return wrong;
}

// Checks each axis with EXPECT, so one call can report several wrong axes and the calling test
// goes on.
void ExpectNear(vec3 actual, vec3 expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST(RenderMesh, BuiltInsAreClosedOutwardFacingAndSized) {
    constexpr float kPi = 3.14159265f;
    // What a built-in must measure: the corners of its bounding box and the exact volume of the
    // ideal shape, before it is cut into flat faces.
    struct Case {
        const char* name;
        vec3 min, max;
        float volume;  // 0: an open surface
    };
    // The round shapes have radius 0.5, so r^2 = 0.25 and r^3 = 0.125. The capsule is a cylinder
    // of height 1 plus one whole sphere, 0.785 + 0.524 = 1.309; the cylinder is 2 high, 1.571; the
    // cone is a third of a cylinder of height 1, 0.262.
    const Case cases[] = {
        {"cube", vec3(-0.5f), vec3(0.5f), 1.0f},
        {"plane", vec3(-5, 0, -5), vec3(5, 0, 5), 0.0f},
        {"sphere", vec3(-0.5f), vec3(0.5f), 4.0f / 3.0f * kPi * 0.125f},
        {"capsule", vec3(-0.5f, -1, -0.5f), vec3(0.5f, 1, 0.5f), kPi * 0.25f * 1.0f + 4.0f / 3.0f * kPi * 0.125f},
        {"cylinder", vec3(-0.5f, -1, -0.5f), vec3(0.5f, 1, 0.5f), kPi * 0.25f * 2.0f},
        {"cone", vec3(-0.5f), vec3(0.5f), kPi * 0.25f / 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto mesh = Mesh::LoadAsset(std::string("builtin:") + c.name, error);
        ASSERT_TRUE(mesh) << error;
        const Mesh& m = *mesh;
        // The size, sub-mesh and index checks are ASSERTs and come first, because the helpers
        // further down index vertices and normals without any bounds check.
        ASSERT_EQ(m.normals.size(), m.vertices.size());
        EXPECT_TRUE(m.colors.empty());
        ASSERT_EQ(m.subMeshes.size(), 1u);
        EXPECT_GT(m.triangleCount(), 0u);
        for (uint32_t i : m.subMeshes[0]) ASSERT_LT(i, m.vertices.size());
        for (const vec3& n : m.normals) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f);
        const Bounds b = m.bounds();
        ExpectNear(b.min, c.min, 1e-4f, "min");
        ExpectNear(b.max, c.max, 1e-4f, "max");
        EXPECT_EQ(FacesAgainstNormals(m), 0);
        // The open plane encloses nothing, so it has no volume to compare and relies on the
        // winding check alone.
        if (c.volume > 0) {
            // The tolerance is relative, 4% of the volume: about 0.021 for the sphere's 0.524.
            // Flat faces between points on a curved surface cut inside it.
            EXPECT_NEAR(SignedVolume(m), c.volume, c.volume * 0.04f);  // tessellation loses a little
        }
        // Convex shapes: every normal points away from the middle.
        for (size_t i = 0; i < m.vertices.size(); ++i)
            if (glm::length(m.vertices[i]) > 1e-4f && c.volume > 0) {
                // The origin lies inside these closed shapes, so an outward normal has a positive
                // dot product with its vertex position. The condition leaves out a vertex at the
                // origin, which has no direction, and the plane, whose normals are perpendicular
                // to its positions and would give 0.
                ASSERT_GT(glm::dot(m.normals[i], m.vertices[i]), 0.0f);
            }
    }
}

// Sorts the vertices by height into the straight side and the two caps, and checks each against
// the exact surface it should lie on.
TEST(RenderMesh, CapsuleSidesAreStraightBetweenItsHemispheres) {
    const Mesh m = Mesh::Capsule();
    int side = 0;
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        const vec3 v = m.vertices[i];
        const float radial = std::sqrt(v.x * v.x + v.z * v.z);
        // The margin keeps equator vertices, which sit at y = 0.5 or -0.5, in this branch when
        // rounding puts them slightly beyond.
        if (std::abs(v.y) <= 0.5f + 1e-4f) {
            // Between the hemisphere centres only the equator rings lie: radius 0.5, horizontal normal.
            EXPECT_NEAR(radial, 0.5f, 1e-4f);
            EXPECT_NEAR(m.normals[i].y, 0.0f, 1e-4f);
            ++side;
        } else {
            // The capsule reaches y = 1 with radius 0.5, so each cap's centre is 0.5 from the
            // middle. The top point (0, 1, 0) is then 0.5 from (0, 0.5, 0).
            const vec3 centre(0, v.y > 0 ? 0.5f : -0.5f, 0);
            EXPECT_NEAR(glm::length(v - centre), 0.5f, 1e-4f);
        }
    }
    // Without this count the test would also pass on a capsule that has no vertices on its side,
    // where the equator checks never ran.
    EXPECT_GT(side, 0);
}

// Runs over the mesh files in the source tree, so a newly added .json file is tested without a
// change here.
TEST(RenderMesh, ProjectMeshFilesLoadClosedAndOutwardFacing) {
    const std::filesystem::path folder = std::filesystem::path(KEYWAY_SOURCE_DIR) / "content/meshes";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        std::string error;
        auto mesh = Mesh::LoadAsset(entry.path().string(), error);
        ASSERT_TRUE(mesh) << error;
        for (const vec3& n : mesh->normals) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f);
        EXPECT_EQ(FacesAgainstNormals(*mesh), 0);
        // A mesh turned inside out together with its normals passes the check above, since the two
        // still agree; only the negative volume gives it away.
        EXPECT_GT(SignedVolume(*mesh), 0.0f);
    }
    // A folder without mesh files would otherwise pass with nothing tested.
    EXPECT_GT(files, 0);
}

// The error must repeat the name that was asked for and also list the valid ones, of which
// "capsule" is taken as a sample.
TEST(RenderMesh, UnknownBuiltInNamesTheOnesThatExist) {
    std::string error;
    EXPECT_FALSE(Mesh::LoadAsset("builtin:torus", error));
    EXPECT_NE(error.find("torus"), std::string::npos);
    EXPECT_NE(error.find("capsule"), std::string::npos);
}

// Merges three cubes, each with a different difficulty: a plain move, a turn with a stretch on a
// coloured mesh in two sub-meshes, and a mirror image. An entry without a mesh sits among them.
TEST(RenderMesh, CombinePlacesEachPartByItsMatrix) {
    const Mesh cube = Mesh::Cube();
    Mesh tinted = Mesh::Cube();
    tinted.colors.assign(tinted.vertices.size(), Color{1, 0, 0, 1});
    // The first 18 indices, six triangles, go to one sub-mesh and the rest to another. Both lists
    // are copied out before the assignment replaces the vector they are read from.
    tinted.subMeshes = {{tinted.subMeshes[0].begin(), tinted.subMeshes[0].begin() + 18},
                        {tinted.subMeshes[0].begin() + 18, tinted.subMeshes[0].end()}};  // in two sub-meshes
    const mat4 moved = glm::translate(mat4(1.0f), vec3(10, 0, 0));
    // The matrices apply from right to left: the cube is stretched to 4 along X, the turn about Y
    // lays that length along Z, and the move then lifts it by 5. In another order the box would
    // end up elsewhere or with another shape.
    const mat4 turnedAndStretched = glm::translate(mat4(1.0f), vec3(0, 5, 0)) * glm::mat4_cast(Euler(0, 90, 0)) *
                                    glm::scale(mat4(1.0f), vec3(4, 1, 1));
    // A scale of -1 on one axis mirrors the cube, which reverses the winding of its triangles.
    // Combine has to turn them back, or the winding and volume checks below fail.
    const mat4 mirrored = glm::translate(mat4(1.0f), vec3(0, 0, -10)) * glm::scale(mat4(1.0f), vec3(-1, 1, 1));

    // The entry with a null mesh must add nothing, which is why the counts below expect three
    // cubes from four entries.
    const Mesh merged =
        Mesh::Combine({{&cube, moved}, {&tinted, turnedAndStretched}, {nullptr, mat4(1.0f)}, {&cube, mirrored}});
    ASSERT_EQ(merged.vertices.size(), cube.vertices.size() * 3);
    ASSERT_EQ(merged.normals.size(), merged.vertices.size());
    EXPECT_EQ(merged.triangleCount(), cube.triangleCount() * 3);
    ASSERT_EQ(merged.subMeshes.size(), 1u);  // merged into one

    // Each part's box where its matrix puts it; the stretched part turned 90 degrees lies along Z.
    auto boxOf = [&](size_t part) {
        // Parts keep their order in the merged vertices, so part p occupies the range from p * n
        // to (p + 1) * n. The null entry takes no range, which makes the mirrored cube part 2.
        Mesh piece;
        const size_t n = cube.vertices.size();
        piece.vertices.assign(merged.vertices.begin() + std::ptrdiff_t(part * n),
                              merged.vertices.begin() + std::ptrdiff_t((part + 1) * n));
        return piece.bounds();
    };
    ExpectNear(boxOf(0).center(), vec3(10, 0, 0), 1e-4f, "moved centre");
    ExpectNear(boxOf(1).center(), vec3(0, 5, 0), 1e-4f, "turned centre");
    ExpectNear(boxOf(1).size(), vec3(1, 1, 4), 1e-4f, "turned size");
    ExpectNear(boxOf(2).center(), vec3(0, 0, -10), 1e-4f, "mirrored centre");

    for (const vec3& n : merged.normals) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f);
    EXPECT_EQ(FacesAgainstNormals(merged), 0);
    // Three closed boxes of volume 1, 4 and 1, all still facing outward (the mirrored one too).
    EXPECT_NEAR(SignedVolume(merged), 6.0f, 1e-3f);

    // Colours: kept for the tinted part, white for the others.
    ASSERT_EQ(merged.colors.size(), merged.vertices.size());
    // One coloured part is enough to give the whole result colours, so the plain cubes have to be
    // filled in with white.
    EXPECT_EQ(merged.colors[0], (Color{1, 1, 1, 1}));
    EXPECT_EQ(merged.colors[cube.vertices.size()], (Color{1, 0, 0, 1}));
}

// A part's colour multiplies its vertex colours, so parts drawn in different colours keep them in
// one mesh; without colours of any kind the result has none.
TEST(RenderMesh, CombinedPartsCarryTheirColours) {
    const Mesh cube = Mesh::Cube();
    Mesh tinted = Mesh::Cube();
    tinted.colors.assign(tinted.vertices.size(), Color{1, 0.5f, 1, 1});
    const size_t n = cube.vertices.size();
    // The second part gives 0.5 * 1, 0.5 * 0.5 and 0.5 * 1, with alpha 0.5 * 1. The first has no
    // vertex colours, so its part colour comes through unchanged, and the third has neither and
    // becomes white.
    const Mesh merged = Mesh::Combine({{&cube, mat4(1.0f), Color{0.2f, 0.4f, 0.6f, 1}},
                                       {&tinted, mat4(1.0f), Color{0.5f, 0.5f, 0.5f, 0.5f}},
                                       {&cube, mat4(1.0f)}});
    ASSERT_EQ(merged.colors.size(), 3 * n);
    EXPECT_EQ(merged.colors[0], (Color{0.2f, 0.4f, 0.6f, 1}));
    EXPECT_EQ(merged.colors[n], (Color{0.5f, 0.25f, 0.5f, 0.5f}));
    EXPECT_EQ(merged.colors[2 * n], (Color{1, 1, 1, 1}));
    EXPECT_TRUE(Mesh::Combine({{&cube, mat4(1.0f)}, {&cube, mat4(1.0f)}}).colors.empty());
}

// Under an uneven scale, normals need the inverse transpose of the matrix. Transformed like
// positions they would lean towards the stretched axis and no longer stand upright on the surface.
TEST(RenderMesh, CombinedNormalsStayPerpendicularUnderUnevenScale) {
    const Mesh sphere = Mesh::Sphere();
    const Mesh merged = Mesh::Combine({{&sphere, glm::scale(mat4(1.0f), vec3(2, 1, 1))}});
    for (size_t i = 0; i < merged.vertices.size(); ++i) {
        // An ellipsoid's normal at p runs along (x / a^2, y / b^2, z / c^2).
        const vec3 p = merged.vertices[i];
        // The sphere's radius 0.5 becomes 1 along X and stays 0.5 on the others, so the squares
        // are 1, 0.25 and 0.25. At p = (0.707, 0.354, 0) the direction is (0.707, 1.414, 0),
        // normalised (0.447, 0.894, 0).
        const vec3 expected = glm::normalize(vec3(p.x / 1.0f, p.y / 0.25f, p.z / 0.25f));
        // For unit vectors a dot product of 0.9999 allows an angle of a little under one degree.
        ASSERT_GT(glm::dot(merged.normals[i], expected), 0.9999f) << i;
    }
}

TEST(RenderMesh, CombineCanKeepSubMeshesApart) {
    Mesh two = Mesh::Cube();
    // The extra triangle reuses the cube's first three vertices, so this mesh gains a second
    // sub-mesh without gaining vertices.
    two.subMeshes.push_back({0, 1, 2});
    const Mesh cube = Mesh::Cube();
    // With false, sub-meshes are joined by position: the first of each part goes into the first of
    // the result. The plain cube has no second one, so the result's second keeps just the 3 added
    // indices.
    const Mesh merged = Mesh::Combine({{&two, mat4(1.0f)}, {&cube, mat4(1.0f)}}, false);
    ASSERT_EQ(merged.subMeshes.size(), 2u);
    EXPECT_EQ(merged.subMeshes[0].size(), two.subMeshes[0].size() + cube.subMeshes[0].size());
    EXPECT_EQ(merged.subMeshes[1].size(), 3u);
    // The second part's indices point at its own vertices.
    EXPECT_EQ(merged.subMeshes[0][two.subMeshes[0].size()], cube.subMeshes[0][0] + uint32_t(two.vertices.size()));
}

TEST(RenderMeshHolder, EditsAreTheObjectsOwnAndCountAsChanges) {
    World world;
    std::string error;
    auto asset = Mesh::LoadAsset("builtin:cube", error);
    Object& a = world.CreateObject("A");
    Object& b = world.CreateObject("B");
    auto& ha = a.AddComponent<MeshHolder>();
    auto& hb = b.AddComponent<MeshHolder>();
    // Both holders name the same loaded asset, so the pointer comparisons below can tell sharing
    // from copying.
    ha.mesh = hb.mesh = Asset<Mesh>(asset, "builtin:cube");
    EXPECT_EQ(ha.current(), asset.get());
    EXPECT_FALSE(ha.hasOwnMesh());

    const uint64_t before = ha.revision();
    // The first edit gives this holder a mesh of its own; writing to the vertex then reaches
    // neither the asset nor the other holder.
    Mesh& own = ha.EditMesh();
    own.vertices[0] = vec3(7, 7, 7);
    EXPECT_GT(ha.revision(), before);
    EXPECT_TRUE(ha.hasOwnMesh());
    EXPECT_EQ(ha.current()->vertices[0], vec3(7, 7, 7));
    EXPECT_EQ(asset->vertices[0], Mesh::Cube().vertices[0]);  // the shared asset is untouched
    EXPECT_EQ(hb.current(), asset.get());
    const uint64_t edited = ha.revision();
    // A second call must hand back the mesh already edited. Copying the asset afresh would lose
    // the vertex at (7, 7, 7). The revision rises even though nothing is written through the
    // result.
    ha.EditMesh();
    EXPECT_GT(ha.revision(), edited);  // every edit is a change
    EXPECT_EQ(ha.current()->vertices[0], vec3(7, 7, 7));

    ha.SetMesh(Mesh::Sphere());
    EXPECT_EQ(ha.current()->vertices.size(), Mesh::Sphere().vertices.size());
    ha.ResetToAsset();
    // Comparing pointers shows that the holder is back on the shared asset itself, not on an equal
    // copy.
    EXPECT_EQ(ha.current(), asset.get());
}

TEST(RenderMeshRenderer, ColorPropertyOverridesOnlyItsRenderer) {
    World world;
    auto material = std::make_shared<Material>();
    material->color = Color{0.5f, 0.5f, 1, 1};
    auto& r1 = world.CreateObject("One").AddComponent<MeshRenderer>();
    auto& r2 = world.CreateObject("Two").AddComponent<MeshRenderer>();
    for (MeshRenderer* r : {&r1, &r2}) r->material = Asset<Material>(material, "materials/shared.json");
    r2.color = Color{1, 0, 0, 1};

    EXPECT_EQ(r1.shownColor(), (Color{0.5f, 0.5f, 1, 1}));
    // Multiplied per component: 0.5 * 1, 0.5 * 0 and 1 * 0.
    EXPECT_EQ(r2.shownColor(), (Color{0.5f, 0, 0, 1}));  // colour times material

    r1.SetColor("_ColorProp", Color{0, 1, 0, 1});
    // The property replaces the product instead of joining it; multiplied by the material, green
    // would have shown as 0.5.
    EXPECT_EQ(r1.shownColor(), (Color{0, 1, 0, 1}));
    EXPECT_EQ(r1.GetColor("_ColorProp"), (Color{0, 1, 0, 1}));
    EXPECT_EQ(r2.shownColor(), (Color{0.5f, 0, 0, 1}));
    EXPECT_FALSE(r2.HasColor("_ColorProp"));
    EXPECT_EQ(r2.GetColor("_ColorProp"), r2.shownColor());  // unset: the material colour
    // The override lives in the renderer, so the material that both renderers share must keep its
    // colour.
    EXPECT_EQ(material->color, (Color{0.5f, 0.5f, 1, 1}));

    // Another property is kept but does not change what is shown; setting again replaces.
    r1.SetColor("_Tint", Color{0.1f, 0.2f, 0.3f, 1});
    r1.SetColor("_ColorProp", Color{0, 0, 1, 1});
    EXPECT_EQ(r1.GetColor("_Tint"), (Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(r1.shownColor(), (Color{0, 0, 1, 1}));
    // Clearing drops the properties and brings back the renderer's colour times the material's.
    r1.ClearColors();
    EXPECT_EQ(r1.shownColor(), (Color{0.5f, 0.5f, 1, 1}));
}

// Scene files name meshes, materials and the other render components; bad material files are
// load errors naming the file.
TEST(RenderMeshRenderer, ScenesLoadMaterialsAndReportBadOnes) {
    // The scenes below name component types as text, so the types are registered before anything
    // is loaded.
    RegisterEngineTypes();
    test::TempContent files;
    files.Write("materials/blue.json", R"({"format": "keyway-material/1", "color": [0, 0, 1, 1]})");
    // Each bad material breaks one rule: an unknown key, three components in place of four, a
    // value above 1, and a negative one too large for a float.
    files.Write("materials/shiny.json", R"({"format": "keyway-material/1", "color": [0, 0, 1, 1], "shine": 3})");
    files.Write("materials/short.json", R"({"format": "keyway-material/1", "color": [0, 0, 1]})");
    files.Write("materials/bright.json", R"({"format": "keyway-material/1", "color": [2147483648, 0, 1, 1]})");
    files.Write("materials/far.json", R"({"format": "keyway-material/1", "color": [0, 0, -1e300, 1]})");
    const std::string object = R"({"format": "keyway-scene/1", "objects": [{"id": "box", "components": [
        {"type": "MeshHolder", "mesh": "builtin:capsule"},
        {"type": "MeshRenderer", "material": "materials/MATERIAL", "color": [0.5, 1, 1, 1], "castShadows": false}]}]})";
    auto scene = [&](const std::string& material) {
        std::string text = object;
        // The placeholder is 8 characters long. The search is case-sensitive, so it passes over
        // the lower-case "material" key and folder name.
        text.replace(text.find("MATERIAL"), 8, material);
        return text;
    };
    std::string good = scene("blue.json");
    // The last "]}" closes the object list and the scene, so text inserted before it becomes a
    // second object in the list.
    good.insert(good.rfind("]}"), R"(, {"id": "tinted", "components": [{"type": "MeshHolder", "mesh": "builtin:cone"},
        {"type": "MeshRenderer", "material": "materials/blue.json",
         "colorProperties": [{"name": "_ColorProp", "color": [1, 0.5, 0, 1]}, {"name": "_Other", "color": [0, 0, 0, 1]}]}]})");
    files.Write("scenes/good.json", good);
    files.Write("scenes/shiny.json", scene("shiny.json"));
    files.Write("scenes/short.json", scene("short.json"));
    files.Write("scenes/bright.json", scene("bright.json"));
    files.Write("scenes/far.json", scene("far.json"));
    files.Write("scenes/missing.json", scene("none.json"));

    World world;
    Content content(files.root());
    SceneManager scenes(world, content);
    ContentErrors errors;
    ASSERT_TRUE(scenes.LoadScenePath("scenes/good.json", -1, &errors)) << errors.size();
    Object* box = world.FindPath("/box");
    ASSERT_TRUE(box);
    auto* renderer = box->GetComponent<MeshRenderer>();
    ASSERT_TRUE(renderer && renderer->holder());
    // The capsule's top is at y = 1, while the cube's and the cone's are at 0.5, so this shows
    // that the named mesh was loaded.
    EXPECT_EQ(renderer->holder()->current()->bounds().max.y, 1.0f);
    EXPECT_FALSE(renderer->castShadows);
    // The renderer's red of 0.5 meets a material red of 0, so the product is plain blue.
    EXPECT_EQ(renderer->shownColor(), (Color{0, 0, 1, 1}));
    auto* tinted = world.FindPath("/tinted")->GetComponent<MeshRenderer>();
    EXPECT_EQ(tinted->shownColor(), (Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(tinted->GetColor("_Other"), (Color{0, 0, 0, 1}));
    EXPECT_EQ(tinted->material.get(), renderer->material.get());  // one shared material

    // A scene that must fail to load, with a piece of text its first error has to contain.
    struct Bad {
        const char* scene;
        const char* message;
    };
    // No file is written for none.json, so that case covers a material that doesn't exist. The two
    // range cases also require the material file's name in the error, not just the scene's.
    for (const Bad& bad : {Bad{"scenes/shiny.json", "unknown key \"shine\""},
                           Bad{"scenes/short.json", "\"color\" must be"}, Bad{"scenes/missing.json", "none.json"},
                           Bad{"scenes/bright.json", "bright.json: \"color\": colour components are 0 to 1"},
                           Bad{"scenes/far.json", "far.json: \"color\": colour components are 0 to 1"}}) {
        SCOPED_TRACE(bad.scene);
        ContentErrors e;
        EXPECT_FALSE(scenes.LoadScenePath(bad.scene, -1, &e));
        // Stops here when no error was reported, because the next line reads the first one.
        ASSERT_FALSE(e.empty());
        const std::string text = e.front().ToString();
        EXPECT_NE(text.find(bad.message), std::string::npos) << text;
        EXPECT_NE(text.find("material"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace kw
