// Ray casts, sphere casts, overlaps and closest points, with layer masks and the trigger option.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "tests/physics/PhysicsTestSupport.h"

namespace kw {
namespace {

using test::PhysicsScene;

// Sorted because an overlap query's order is not part of what these tests check. Repeats are kept,
// so a collider listed twice makes the comparison with the expected names fail.
std::vector<std::string> Names(const std::vector<Collider*>& colliders) {
    std::vector<std::string> names;
    for (Collider* c : colliders) names.push_back(c->object().name());
    std::sort(names.begin(), names.end());
    return names;
}

// Boxes along +X at x = 2, 5 and 8 (made out of order), one on layer 5, and a trigger at x = 11.
struct Row : PhysicsScene {
    // The boxes are 1 wide, so their near faces lie at x = 1.5, 4.5 and 7.5 and the trigger's at
    // 10.5. A query that merely kept creation order would start with Far instead of Near.
    Row() {
        Box("Far", vec3(8, 0, 0), vec3(1));
        Box("Near", vec3(2, 0, 0), vec3(1));
        Box("Middle", vec3(5, 0, 0), vec3(1)).SetLayer(5);
        Trigger("Zone", vec3(11, 0, 0), vec3(1));
        Steps(1);  // sizes, layers and triggers set after AddComponent count from the next step
    }
};

TEST(PhysicsQuery, RaycastAllReturnsEveryHitNearestFirst) {
    Row s;
    // Starts with three blank entries: if the query appended to them, the list would hold seven
    // hits, not four.
    std::vector<RaycastHit> hits(3);  // cleared first
    // The direction is 2 long on purpose. Distances must still come out in world units: Near is
    // reported at 1.5, not at 0.75, which is how many direction vectors fit in that length.
    ASSERT_EQ(s.physics.RaycastAll(vec3(0), vec3(2, 0, 0), hits), 4);
    std::vector<std::string> names;
    for (const RaycastHit& h : hits) names.push_back(h.collider->object().name());
    EXPECT_EQ(names, (std::vector<std::string>{"Near", "Middle", "Far", "Zone"}));
    // Distances run to the face that was struck, not to the box's centre: 2 - 0.5 = 1.5 for Near
    // and 5 - 0.5 = 4.5 for Middle.
    EXPECT_NEAR(hits[0].distance, 1.5f, 1e-3f);
    EXPECT_NEAR(hits[1].distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hits[2].point.x, 7.5f, 1e-3f);
    // The normal points back against the ray, out of the face it entered.
    EXPECT_NEAR(hits[2].normal.x, -1, 1e-3f);
    EXPECT_EQ(hits[0].transform(), &hits[0].collider->transform());
}

// One way of asking, and the names it must find. The names stand nearest first, because the test
// also compares the first of them with what a single Raycast returns.
struct MaskCase {
    const char* name;
    uint32_t mask;
    QueryTriggers triggers;
    // Value for the world's queriesHitTriggers. It decides only the rows that pass UseGlobal;
    // Collide and Ignore override it.
    bool globalTriggers;
    std::vector<std::string> expected;
};

// GoogleTest prints a failing parameter through this operator, found by its argument's namespace;
// without it the report would show the struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const MaskCase& c) { return os << c.name; }

class PhysicsQueryMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(PhysicsQueryMask, RaysSeeOnlyTheLayersAndTriggersAskedFor) {
    const MaskCase& mc = GetParam();
    Row s;
    // Set after Row has already run its step, so the option has to act at query time and not when
    // the shapes are added.
    s.physics.queriesHitTriggers = mc.globalTriggers;
    std::vector<RaycastHit> hits;
    s.physics.RaycastAll(vec3(0), vec3(1, 0, 0), hits, 100, mc.mask, mc.triggers);
    std::vector<std::string> names;
    for (const RaycastHit& h : hits) names.push_back(h.collider->object().name());
    EXPECT_EQ(names, mc.expected);
    // The first hit agrees with the list.
    RaycastHit first;
    bool any = s.physics.Raycast(vec3(0), vec3(1, 0, 0), first, 100, mc.mask, mc.triggers);
    // An assert and not an expect: if the ray hit something while no name was expected, going on
    // would read expected[0] of an empty vector.
    ASSERT_EQ(any, !mc.expected.empty());
    if (any) {
        EXPECT_EQ(first.collider->object().name(), mc.expected[0]);
    }
}

// Mask bit n stands for layer n. Near, Far and Zone stay on layer 0, so 1u finds them and leaves
// out Middle, which only bit 5 finds. A zero mask finds nothing even when triggers are asked for.
// The last three rows set the query's own option against the global one: Ignore wins over true,
// UseGlobal follows false, and Collide wins over false.
INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsQueryMask,
    ::testing::Values(
        MaskCase{"AllLayers", kAllLayers, QueryTriggers::UseGlobal, true, {"Near", "Middle", "Far", "Zone"}},
        MaskCase{"DefaultLayerOnly", 1u, QueryTriggers::UseGlobal, true, {"Near", "Far", "Zone"}},
        MaskCase{"Layer5Only", 1u << 5, QueryTriggers::UseGlobal, true, {"Middle"}},
        MaskCase{"NoLayer", 0, QueryTriggers::Collide, true, {}},
        MaskCase{"TriggersIgnored", kAllLayers, QueryTriggers::Ignore, true, {"Near", "Middle", "Far"}},
        MaskCase{"GlobalSaysNoTriggers", kAllLayers, QueryTriggers::UseGlobal, false, {"Near", "Middle", "Far"}},
        MaskCase{"TriggersAskedFor", kAllLayers, QueryTriggers::Collide, false, {"Near", "Middle", "Far", "Zone"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsQuery, RayStopsAtItsMaximumDistanceAndMissesWithoutADirection) {
    Row s;
    // Near's face is 1.5 away, so a limit of 1.4 falls just short of it and 1.6 just reaches it.
    EXPECT_FALSE(s.physics.Raycast(vec3(0), vec3(1, 0, 0), 1.4f));
    EXPECT_TRUE(s.physics.Raycast(vec3(0), vec3(1, 0, 0), 1.6f));
    EXPECT_FALSE(s.physics.Raycast(vec3(0), vec3(0), 100)) << "a zero direction hits nothing";
    // NaN needs its own check because it compares false with everything, so a plain test for a
    // zero length would let it through to the ray.
    EXPECT_FALSE(s.physics.Raycast(vec3(0), vec3(NAN, 0, 0), 100));
    EXPECT_FALSE(s.physics.Raycast(vec3(NAN), vec3(1, 0, 0), 100));
    std::vector<RaycastHit> hits;
    EXPECT_EQ(s.physics.RaycastAll(vec3(0), vec3(0), hits), 0);
}

TEST(PhysicsQuery, SphereCastHitsWhatARayWouldPass) {
    Row s;
    RaycastHit hit;
    // 0.9 above the boxes' centres a ray passes over them; a sphere of radius 0.5 does not.
    EXPECT_FALSE(s.physics.Raycast(vec3(0, 0.9f, 0), vec3(1, 0, 0), 100, kAllLayers, QueryTriggers::Ignore));
    // At y = 0.9 the sphere's underside is at 0.4, which is 0.1 below the boxes' tops at 0.5, so
    // it catches Near's upper edge.
    ASSERT_TRUE(s.physics.SphereCast(vec3(0, 0.9f, 0), 0.5f, vec3(1, 0, 0), hit, 100));
    EXPECT_EQ(hit.collider->object().name(), "Near");
    EXPECT_NEAR(hit.point.y, 0.5f, 0.01f) << "on the box's top edge";
    // Its centre stopped where the sphere touches the edge: x = 1.5 - sqrt(0.5^2 - 0.4^2) (edges
    // are as exact as Bullet's collision margin, a few centimetres).
    EXPECT_NEAR(hit.distance, 1.5f - 0.3f, 0.04f);
    // Straight on it stops one radius short of the face.
    ASSERT_TRUE(s.physics.SphereCast(vec3(0), 0.5f, vec3(1, 0, 0), hit, 100, 1u << 5));
    // The mask holds only layer 5, so the sphere passes through Near without stopping. Middle's
    // face is at 4.5, and the centre halts a radius before it: 4.5 - 0.5 = 4.0.
    EXPECT_EQ(hit.collider->object().name(), "Middle");
    EXPECT_NEAR(hit.distance, 4.0f, 2e-3f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-3f);
    // Unusable input is answered with no hit: first a zero direction, then a negative radius.
    EXPECT_FALSE(s.physics.SphereCast(vec3(0), 0.5f, vec3(0), hit, 100));
    EXPECT_FALSE(s.physics.SphereCast(vec3(0), -1, vec3(1, 0, 0), hit, 100));
}

TEST(PhysicsQuery, OverlapsListEachColliderOnce) {
    PhysicsScene s;
    s.Box("A", vec3(0), vec3(1));
    // B spans x = 0.7 to 1.7, which leaves a gap of 0.2 after A's face at 0.5. A sphere in that
    // gap can touch both, while the capsule used further down touches only A.
    s.Box("B", vec3(1.2f, 0, 0), vec3(1)).SetLayer(3);
    s.Box("Away", vec3(5, 0, 0), vec3(1));
    s.Trigger("Zone", vec3(0, 1, 0), vec3(1));
    Object& body = s.world.CreateObject("Body");
    body.transform().SetPosition(vec3(0, -1.2f, 0));
    // Kinematic, so that gravity does not move the body during the step and its boxes stay where
    // the queries expect them.
    body.AddComponent<Rigidbody>().isKinematic = true;
    // Positions are in world space even with a parent. Read as local they would put both boxes at
    // y = -2.4, below the capsule's lowest point at -1.6.
    s.Box("Left", vec3(-0.3f, -1.2f, 0), vec3(0.5f), &body.transform());
    s.Box("Right", vec3(0.3f, -1.2f, 0), vec3(0.5f), &body.transform());
    s.Steps(1);
    std::vector<Collider*> found;
    // The sphere spans x = 0.3 to 0.9 and so reaches into A and B. Zone starts at y = 0.5, too far
    // up to touch it.
    EXPECT_EQ(s.physics.OverlapSphere(vec3(0.6f, 0, 0), 0.3f, found), 2);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"A", "B"}));
    // The same vector is passed again without clearing. A must be gone from it afterwards, so each
    // query replaces the list's contents.
    EXPECT_EQ(s.physics.OverlapSphere(vec3(0.6f, 0, 0), 0.3f, found, 1u << 3), 1);
    EXPECT_EQ(Names(found), std::vector<std::string>{"B"});
    // A capsule down through the middle: the trigger, A, and both of the body's colliders.
    s.physics.OverlapCapsule(vec3(0, 1, 0), vec3(0, -1.2f, 0), 0.4f, found);
    // Left and Right belong to one body, yet each is listed under its own name, once.
    EXPECT_EQ(Names(found), (std::vector<std::string>{"A", "Left", "Right", "Zone"}));
    s.physics.OverlapCapsule(vec3(0, 1, 0), vec3(0, -1.2f, 0), 0.4f, found, kAllLayers, QueryTriggers::Ignore);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"A", "Left", "Right"}));
    // Away's top is at y = 0.5. A radius of 0.2 reaches down to 0.4 from the first centre, but
    // only to 0.6 from the second.
    EXPECT_TRUE(s.physics.CheckSphere(vec3(5, 0.6f, 0), 0.2f));
    EXPECT_FALSE(s.physics.CheckSphere(vec3(5, 0.8f, 0), 0.2f));
    // The sphere sits in the middle of Zone and ends 0.4 above A's top, so with triggers ignored
    // nothing is left to find.
    EXPECT_FALSE(s.physics.CheckSphere(vec3(0, 1, 0), 0.1f, kAllLayers, QueryTriggers::Ignore));
    // The list still holds three colliders from the last capsule query. Bad input must empty it as
    // well as return 0, or a caller could take old results for new ones.
    EXPECT_EQ(s.physics.OverlapSphere(vec3(NAN), 1, found), 0);
    EXPECT_TRUE(found.empty());
}

struct ClosestCase {
    const char* name;
    // A builder and not a finished collider, since the scene that owns the collider exists only
    // while its test runs.
    std::function<Collider&(PhysicsScene&)> make;
    vec3 query;
    vec3 expected;
};

std::ostream& operator<<(std::ostream& os, const ClosestCase& c) { return os << c.name; }

class PhysicsQueryClosest : public ::testing::TestWithParam<ClosestCase> {};

// No step runs between building the collider and asking, so the answer has to come from the
// transform and sizes as they are at the call, not from what a step last took over.
TEST_P(PhysicsQueryClosest, FindsTheNearestPointOfTheCollider) {
    PhysicsScene s;
    Collider& c = GetParam().make(s);
    vec3 p = s.physics.ClosestPoint(c, GetParam().query);
    EXPECT_NEAR(p.x, GetParam().expected.x, 1e-4f);
    EXPECT_NEAR(p.y, GetParam().expected.y, 1e-4f);
    EXPECT_NEAR(p.z, GetParam().expected.z, 1e-4f);
}

// Fills x = 0.5 to 1.5, y = -0.5 to 0.5 and z = -2 to 2. Scale has to apply before rotation:
// without the turn, the query from z = 5 would end at z = 0.5 instead of 2.
Collider& TurnedScaledBox(PhysicsScene& s) {
    Object& o = s.Box("Box", vec3(1, 0, 0), vec3(1));
    o.transform().SetRotation(Euler(0, 90, 0));  // its local +X now points along world -Z
    o.transform().SetLocalScale(vec3(4, 1, 1));  // 4 m along its local X: world Z
    return *o.GetComponent<Collider>();
}

Collider& OffsetSphere(PhysicsScene& s) {
    Object& o = s.world.CreateObject("Ball");
    o.transform().SetPosition(vec3(0, 2, 0));
    auto& c = o.AddComponent<SphereCollider>();
    c.radius = 0.5f;
    c.center = vec3(0, 1, 0);  // the sphere is centred at (0, 3, 0)
    return c;
}

Collider& LyingCapsule(PhysicsScene& s) {
    Object& o = s.world.CreateObject("Pill");
    auto& c = o.AddComponent<CapsuleCollider>();
    c.radius = 0.5f;
    // The height includes both caps: 3 - 2 * 0.5 leaves 2 for the straight part, and the tips are
    // at x = -1.5 and 1.5.
    c.height = 3;
    c.direction = CapsuleDirection::X;  // the straight part runs from x = -1 to 1
    return c;
}

// Uses the builder's defaults, radius 0.5 and height 2, with the feet at the origin, so the
// capsule fills y = 0 to 2 around the Y axis.
Collider& Character(PhysicsScene& s) { return s.Character("Walker", vec3(0)); }

// A level surface at y = 0. Scaled by 2 it ends at x = 10, which is where the query from x = 13
// must land.
Collider& Ramp(PhysicsScene& s) {
    Object& o = s.world.CreateObject("Ground");
    o.transform().SetLocalScale(vec3(2, 1, 2));
    o.AddComponent<MeshCollider>().mesh = Asset<Mesh>(std::make_shared<Mesh>(Mesh::Plane()), "builtin:plane");
    return *o.GetComponent<Collider>();
}

// A query inside a solid shape comes back unchanged instead of being pushed out to the surface, as
// the two inside rows show for a box and a character. The cap row ends at 1 + 0.5 = 1.5, the
// straight part plus the radius.
INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsQueryClosest,
    ::testing::Values(ClosestCase{"BoxOutsideAFace", TurnedScaledBox, vec3(1, 0, 5), vec3(1, 0, 2)},
                      ClosestCase{"BoxOutsideACorner", TurnedScaledBox, vec3(3, 3, -3), vec3(1.5f, 0.5f, -2)},
                      ClosestCase{"BoxInside", TurnedScaledBox, vec3(1.2f, 0, 1.5f), vec3(1.2f, 0, 1.5f)},
                      ClosestCase{"SphereByItsCentre", OffsetSphere, vec3(0, 3, 4), vec3(0, 3, 0.5f)},
                      ClosestCase{"CapsuleSide", LyingCapsule, vec3(0.5f, 3, 0), vec3(0.5f, 0.5f, 0)},
                      ClosestCase{"CapsuleCap", LyingCapsule, vec3(4, 0, 0), vec3(1.5f, 0, 0)},
                      ClosestCase{"CharacterUpright", Character, vec3(3, 1, 0), vec3(0.5f, 1, 0)},
                      ClosestCase{"CharacterInside", Character, vec3(0.1f, 1.5f, 0), vec3(0.1f, 1.5f, 0)},
                      ClosestCase{"MeshAbove", Ramp, vec3(3, 2, -4), vec3(3, 0, -4)},
                      ClosestCase{"MeshBeyondItsEdge", Ramp, vec3(13, 1, 0), vec3(10, 0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kw
