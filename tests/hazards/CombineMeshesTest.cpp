// Mesh merging at the start of a level: one mesh on the root, each part where its object stood,
// the merged objects switched off.
#include <gtest/gtest.h>

#include <memory>

#include "engine/render/MeshRenderer.h"
#include "game/hazards/CombineMeshes.h"
#include "tests/core/FrameHelper.h"

namespace kw {
namespace {

using test::LogCapture;
using test::RunFrames;

// Builds small sceneries in memory, runs real frames and compares what CombineMeshes leaves on the
// root with values worked out from the source cube. SceneryWorld holds the log, the world and one
// cube shared by the pieces, so each merged part can be checked against the same vertex list. A
// test places its pieces, adds CombineMeshes to the root last and then runs frames; one frame is
// enough for the merge. The last test leaves out the root's MeshHolder and expects a message
// instead.
struct SceneryWorld {
    LogCapture log;
    World world;
    std::shared_ptr<const Mesh> cube = std::make_shared<const Mesh>(Mesh::Cube());
    Object& root = world.CreateObject("Scenery");

    // The position is set in world space after parenting, so a piece stands at the given point
    // even under a turned and scaled parent: the cap lands on (0, 3, 3) although its pillar is
    // scaled by (1, 4, 1).
    Object& Piece(const char* name, vec3 at, Transform* parent = nullptr) {
        Object& o = world.CreateObject(name, parent ? parent : &root.transform());
        o.transform().SetPosition(at);
        o.AddComponent<MeshHolder>().mesh = Asset<Mesh>(cube, "builtin:cube");
        o.AddComponent<MeshRenderer>();
        return o;
    }
};

TEST(CombineMeshes, MergesEveryMeshBelowIntoTheRootsOwnPlacedByTheWorldMatrices) {
    SceneryWorld w;
    MeshHolder& own = w.root.AddComponent<MeshHolder>();
    w.root.AddComponent<MeshRenderer>();
    Object& tile = w.Piece("Tile", vec3(5, 0, 0));
    tile.GetComponent<MeshRenderer>()->color = Color{0.3f, 0.6f, 0.2f, 1};
    Object& pillar = w.Piece("Pillar", vec3(0, 0, 3));
    pillar.transform().SetLocalScale(vec3(1, 4, 1));
    pillar.transform().SetEulerAngles(vec3(0, 45, 0));
    Object& cap = w.Piece("Cap", vec3(0, 3, 3), &pillar.transform());
    w.root.AddComponent<CombineMeshes>();
    // Read before the frame that merges, so these expectations come from the scene as it was
    // placed. The cap's matrix already carries the pillar's turn and stretch.
    mat4 pillarMatrix = pillar.transform().localToWorld();
    mat4 capMatrix = cap.transform().localToWorld();

    RunFrames(w.world, 1);
    ASSERT_TRUE(own.hasOwnMesh());
    const Mesh& merged = *own.current();
    const Mesh& c = *w.cube;
    ASSERT_EQ(merged.vertices.size(), 3 * c.vertices.size());
    ASSERT_EQ(merged.subMeshes.size(), 1u);
    EXPECT_EQ(merged.triangleCount(), 3 * c.triangleCount());
    // The parts in the order of the objects: tile, pillar, its cap.
    const mat4 matrices[] = {tile.transform().localToWorld(), pillarMatrix, capMatrix};
    for (size_t part = 0; part < 3; ++part)
        for (size_t i = 0; i < c.vertices.size(); ++i) {
            // The fourth component of 1 makes the matrix's translation count. Part 1, vertex 0 is
            // looked up at index c.vertices.size(), right behind the whole of part 0.
            vec3 expected = vec3(matrices[part] * glm::vec4(c.vertices[i], 1));
            EXPECT_NEAR(glm::distance(merged.vertices[part * c.vertices.size() + i], expected), 0, 1e-4f)
                << "part " << part << " vertex " << i;
        }
    // Colours: each piece's renderer colour in its vertices; the root's renderer colours the whole.
    ASSERT_EQ(merged.colors.size(), merged.vertices.size());
    EXPECT_EQ(merged.colors[0], (Color{0.3f, 0.6f, 0.2f, 1}));
    // First vertex of the second part: the pillar's renderer was left at its default colour.
    EXPECT_EQ(merged.colors[c.vertices.size()], (Color{}));
    EXPECT_FALSE(tile.activeSelf());
    EXPECT_FALSE(pillar.activeSelf());
    EXPECT_FALSE(cap.activeSelf());
    EXPECT_TRUE(w.root.activeSelf());
    EXPECT_TRUE(w.root.GetComponent<MeshRenderer>()->isActiveAndEnabled());
    EXPECT_TRUE(w.log.errors().empty());
}

TEST(CombineMeshes, TheRootsOwnMeshIsMergedToo) {
    SceneryWorld w;
    MeshHolder& own = w.root.AddComponent<MeshHolder>();
    own.mesh = Asset<Mesh>(w.cube, "builtin:cube");
    w.root.AddComponent<MeshRenderer>().color = Color{0.5f, 0.5f, 0.5f, 1};  // colours the whole, not twice
    w.Piece("Tile", vec3(5, 0, 0));
    w.root.AddComponent<CombineMeshes>();
    RunFrames(w.world, 1);
    const Mesh& merged = *own.current();
    EXPECT_EQ(merged.vertices.size(), 2 * w.cube->vertices.size());
    EXPECT_TRUE(merged.colors.empty());  // the root's part untinted, the white tile too
    Bounds b = merged.bounds();
    EXPECT_NEAR(b.min.x, -0.5f, 1e-5f);
    // The cube reaches 0.5 to each side, so the root's part starts at -0.5 and the tile at x = 5
    // ends at 5.5.
    EXPECT_NEAR(b.max.x, 5.5f, 1e-5f);
}

TEST(CombineMeshes, WithoutAMeshHolderOfItsOwnSaysSoAndLeavesThePiecesOn) {
    SceneryWorld w;
    Object& tile = w.Piece("Tile", vec3(5, 0, 0));
    w.root.AddComponent<CombineMeshes>();
    RunFrames(w.world, 3);
    EXPECT_TRUE(tile.activeSelf());
    EXPECT_FALSE(tile.GetComponent<MeshHolder>()->hasOwnMesh());
    // Three frames have run, yet one message is expected: the complaint must not repeat per frame.
    ASSERT_EQ(w.log.errors().size(), 1u);
    EXPECT_NE(w.log.errors()[0].find("MeshHolder"), std::string::npos) << w.log.errors()[0];
    EXPECT_NE(w.log.errors()[0].find("Scenery"), std::string::npos) << w.log.errors()[0];
}

}  // namespace
}  // namespace kw
