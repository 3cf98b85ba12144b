// Transforms: the space conventions, parents, world and local conversions, lookup, and change stamps.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace kw {
namespace {

// Pins down how Transform turns local placement into world placement and back. Most tests build a
// small hierarchy in a fresh World, move one transform and read the result through another, so
// parent scale, rotation and offset all take part. Others cover reparenting, path lookup, aiming,
// and the change stamps that tell when a world placement has moved. Positions and axes are
// compared with a tolerance, rotations by their dot product, since float conversions do not
// round-trip exactly.
constexpr float kTolerance = 1e-4f;

// Compares by the distance between the two points, not per component. A NaN in the actual value
// makes the comparison false and so counts as a failure. Returning an AssertionResult lets a
// failed EXPECT_TRUE print both vectors.
testing::AssertionResult Near(vec3 actual, vec3 expected, float tolerance = kTolerance) {
    if (glm::length(actual - expected) <= tolerance) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Two rotations are the same when they turn every axis alike (q and -q included).
testing::AssertionResult SameRotation(quat actual, quat expected) {
    // For unit quaternions the dot product is the cosine of half the angle between them, so this
    // limit lets through about half a degree. The absolute value is what makes q and -q equal.
    if (std::abs(glm::dot(actual, expected)) >= 1 - 1e-5f) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "rotations differ: forward " << actual.w << "," << actual.x << "," << actual.y
                                       << "," << actual.z << " vs " << expected.w << "," << expected.x << ","
                                       << expected.y << "," << expected.z;
}

// A root object moved, turned (Euler degrees) and scaled.
Transform& PlacedRoot(World& world, vec3 position, vec3 euler, vec3 scale) {
    // The object has no parent, so its local scale is also its world scale, and the three values
    // given are exactly what children inherit.
    Transform& t = world.CreateObject("Parent").transform();
    t.SetPosition(position);
    t.SetEulerAngles(euler);
    t.SetLocalScale(scale);
    return t;
}

struct AxisCase {
    const char* name;
    vec3 euler;
    vec3 forward, right, up;
};
void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.name; }

class TransformAxes : public testing::TestWithParam<AxisCase> {};

TEST_P(TransformAxes, OfEulerAngles) {
    const AxisCase& c = GetParam();
    World world;
    Transform& t = world.CreateObject("T").transform();
    // T is a root, so the local angles set here can be checked against the world axes read below.
    t.SetLocalEulerAngles(c.euler);
    EXPECT_TRUE(Near(t.forward(), c.forward)) << "forward";
    EXPECT_TRUE(Near(t.right(), c.right)) << "right";
    EXPECT_TRUE(Near(t.up(), c.up)) << "up";
}

// Left-handed, Y up, +Z forward; Z is applied first, then X, then Y.
INSTANTIATE_TEST_SUITE_P(
    CoreTransform, TransformAxes,
    testing::Values(
        AxisCase{"Identity", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        AxisCase{"YawRight", {0, 90, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        AxisCase{"YawLeft", {0, -90, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        AxisCase{"PitchDown", {90, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        AxisCase{"PitchUp", {-45, 0, 0}, {0, 0.70710678f, 0.70710678f}, {1, 0, 0}, {0, 0.70710678f, -0.70710678f}},
        AxisCase{"Roll", {0, 0, 90}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
        AxisCase{"PitchThenYaw", {90, 90, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}},
        AxisCase{"RollThenYaw", {0, 90, 90}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        AxisCase{"RollThenPitch", {90, 0, 90}, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}}),
    [](const testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.name); });

TEST(CoreTransform, LocalAndWorldPlacementUnderAParent) {
    World world;
    Object& parent = world.CreateObject("Parent");
    Object& child = world.CreateObject("Child", &parent.transform());
    Transform& p = parent.transform();
    Transform& c = child.transform();
    p.SetPosition({10, 0, 0});
    p.SetEulerAngles({0, 90, 0});
    p.SetLocalScale({2, 2, 2});
    c.SetLocalPosition({0, 0, 1});  // one local unit ahead of the parent, scaled by two

    // Scale comes first, then rotation, then offset: (0, 0, 1) becomes (0, 0, 2), the 90 degree
    // yaw turns it to (2, 0, 0), and adding (10, 0, 0) gives 12.
    EXPECT_TRUE(Near(c.position(), {12, 0, 0}));
    EXPECT_TRUE(Near(c.forward(), {1, 0, 0}));
    EXPECT_TRUE(Near(c.lossyScale(), {2, 2, 2}));

    c.SetPosition({10, 4, 0});
    // The way back undoes the same steps in reverse: (10, 4, 0) less the parent's position is (0,
    // 4, 0), the yaw leaves it alone, and halving gives 2.
    EXPECT_TRUE(Near(c.localPosition(), {0, 2, 0}));
    c.SetRotation(Euler(0, 180, 0));
    // The parent already supplies 90 of the 180 degrees of world yaw, so 90 remain as the local
    // part.
    EXPECT_TRUE(Near(c.localEulerAngles(), {0, 90, 0}));
    EXPECT_TRUE(Near(c.forward(), {0, 0, -1}));

    // Points scale, directions do not, vectors do.
    EXPECT_TRUE(Near(p.TransformPoint({0, 0, 1}), {12, 0, 0}));
    // The inverse of each conversion must take its result back to the input, including the offset
    // for points and the scale for points and vectors.
    EXPECT_TRUE(Near(p.InverseTransformPoint({12, 0, 0}), {0, 0, 1}));
    EXPECT_TRUE(Near(p.TransformDirection({0, 0, 1}), {1, 0, 0}));
    EXPECT_TRUE(Near(p.InverseTransformDirection({1, 0, 0}), {0, 0, 1}));
    EXPECT_TRUE(Near(p.TransformVector({0, 0, 1}), {2, 0, 0}));
    EXPECT_TRUE(Near(p.InverseTransformVector({2, 0, 0}), {0, 0, 1}));
    // A point off every axis, so that a swapped axis or a wrong sign cannot cancel out on the way
    // through child and parent.
    vec3 q{0.3f, -1.7f, 5.2f};
    EXPECT_TRUE(Near(c.InverseTransformPoint(c.TransformPoint(q)), q));
}

// Under a moved, turned and scaled parent, placing position and rotation together lands where
// placing them one after the other does, and the children follow at once.
TEST(CoreTransform, PositionAndRotationTogetherUnderAParent) {
    World world;
    // Uneven scale with both pitch and yaw, so that a conversion applying scale and rotation in
    // the wrong order gives a visibly different local position.
    Transform& parent = PlacedRoot(world, {10, 1, 0}, {20, 90, 0}, {2, 1, 2});
    Transform& together = world.CreateObject("Together", &parent).transform();
    Transform& apart = world.CreateObject("Apart", &parent).transform();
    Transform& grandchild = world.CreateObject("Grandchild", &together).transform();
    grandchild.SetLocalPosition({0, 0, 1});
    (void)grandchild.position();  // its world placement read (and kept) before the move

    const vec3 at{4, -2, 7};
    const quat turn = Euler(10, -45, 30);
    // Taken after the position was read, so the later comparison measures only the move itself.
    const uint32_t before = grandchild.changeStamp();
    together.SetPositionAndRotation(at, turn);
    apart.SetPosition(at);
    apart.SetRotation(turn);

    EXPECT_TRUE(Near(together.position(), at));
    EXPECT_TRUE(SameRotation(together.rotation(), turn));
    EXPECT_TRUE(Near(together.localPosition(), apart.localPosition()));
    EXPECT_TRUE(SameRotation(together.localRotation(), apart.localRotation()));
    // The stamp has to grow for a descendant too, although nothing was set on the grandchild
    // itself.
    EXPECT_GT(grandchild.changeStamp(), before);
    // Both parents now share one placement, so the point one unit ahead of Apart is where the
    // grandchild must be. A world position still held from the earlier read would fail here.
    EXPECT_TRUE(Near(grandchild.position(), apart.TransformPoint({0, 0, 1})));
}

TEST(CoreTransform, SetParentKeepsTheWorldPlacementOrTheLocalOne) {
    World world;
    Transform& parent = PlacedRoot(world, {0, 0, 5}, {0, 90, 0}, {2, 1, 1});

    Transform& kept = world.CreateObject("Kept").transform();
    kept.SetPosition({1, 2, 3});
    kept.SetEulerAngles({0, 30, 0});
    // With true the world placement stays and the local values are recomputed against the new
    // parent.
    kept.SetParent(&parent, true);
    EXPECT_EQ(kept.parent(), &parent);
    EXPECT_TRUE(Near(kept.position(), {1, 2, 3}));
    EXPECT_TRUE(SameRotation(kept.rotation(), Euler(0, 30, 0)));

    Transform& local = world.CreateObject("Local").transform();
    local.SetPosition({1, 0, 0});
    // With false the local values stay and the object jumps: local (1, 0, 0) is doubled by the
    // parent's x scale, turned to (0, 0, -2), and added to (0, 0, 5).
    local.SetParent(&parent, false);
    EXPECT_TRUE(Near(local.localPosition(), {1, 0, 0}));
    EXPECT_TRUE(Near(local.position(), {0, 0, 3}));  // two units along the parent's right, which is -Z

    kept.SetParent(nullptr, true);
    EXPECT_EQ(kept.parent(), nullptr);
    EXPECT_TRUE(Near(kept.position(), {1, 2, 3}));
    // Without a parent, local and world placement are the same thing, so the local values must
    // have been rewritten from those relative to the old parent.
    EXPECT_TRUE(Near(kept.localPosition(), {1, 2, 3}));
    EXPECT_TRUE(SameRotation(kept.localRotation(), Euler(0, 30, 0)));
    EXPECT_GE(world.RootIndex(kept.object()), 0) << "back at the root of its scene";
}

TEST(CoreTransform, ParentingThatWouldMakeACycleIsRefused) {
    World world;
    Transform& a = world.CreateObject("A").transform();
    Transform& b = world.CreateObject("B", &a).transform();
    Transform& c = world.CreateObject("C", &b).transform();
    // C is a grandchild of A, so this would close the loop A, B, C. The next call tries the
    // shortest loop, a transform under itself. Both must leave the hierarchy as it was.
    a.SetParent(&c);
    a.SetParent(&a);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(c.parent(), &b);
    // The relation reaches through any number of levels: C hangs from A only by way of B.
    EXPECT_TRUE(c.IsChildOf(a));
    EXPECT_FALSE(a.IsChildOf(c));
    EXPECT_EQ(&c.root(), &a);
}

TEST(CoreTransform, ChildrenAndFindByPath) {
    World world;
    Transform& root = world.CreateObject("Root").transform();
    Transform& arm = world.CreateObject("Arm", &root).transform();
    Transform& hand = world.CreateObject("Hand", &arm).transform();
    Transform& leg = world.CreateObject("Leg", &root).transform();
    world.CreateObject("Hand", &leg);  // the same name elsewhere

    EXPECT_EQ(root.childCount(), 2);
    EXPECT_EQ(root.GetChild(0), &arm);
    EXPECT_EQ(root.GetChild(1), &leg);
    // Indices past the end and below zero give null, so a caller may probe without checking the
    // count first.
    EXPECT_EQ(root.GetChild(2), nullptr);
    EXPECT_EQ(root.GetChild(-1), nullptr);
    EXPECT_EQ(leg.GetSiblingIndex(), 1);

    EXPECT_EQ(root.Find("Arm"), &arm);
    EXPECT_EQ(root.Find("Arm/Hand"), &hand);
    EXPECT_EQ(root.Find("Hand"), nullptr) << "only direct children by a plain name";
    EXPECT_EQ(root.Find("Arm/Foot"), nullptr);
    EXPECT_EQ(root.Find(""), nullptr);
    EXPECT_EQ(hand.object().Path(), "/Root/Arm/Hand");

    // Arm takes Hand along, so the old path stops matching, the longer one through Leg starts to,
    // and Root is left with Leg as its one direct child.
    arm.SetParent(&leg);
    EXPECT_EQ(root.Find("Arm"), nullptr);
    EXPECT_EQ(root.Find("Leg/Arm/Hand"), &hand);
    EXPECT_EQ(root.childCount(), 1);
}

TEST(CoreTransform, LookAtTurnsForwardToThePoint) {
    World world;
    Transform& parent = world.CreateObject("Parent").transform();
    // The parent is yawed and rolled so that aiming in local space would miss: the forward and up
    // axes checked below are world axes.
    parent.SetEulerAngles({0, 45, 10});
    Transform& t = world.CreateObject("Eye", &parent).transform();
    t.SetPosition({1, 1, 1});

    t.LookAt(vec3{4, 1, 1});
    EXPECT_TRUE(Near(t.forward(), {1, 0, 0}));
    EXPECT_TRUE(Near(t.up(), {0, 1, 0}));
    EXPECT_NEAR(t.eulerAngles().y, 90, 1e-3);

    // The direction is (0, -6, 0.001), almost parallel to world up, where the sideways axis is
    // hard to determine. Only forward is checked, with a looser tolerance.
    t.LookAt(vec3{1, -5, 1 + 1e-3f});  // nearly straight down
    EXPECT_TRUE(Near(t.forward(), {0, -1, 0}, 1e-3f));

    Transform& target = world.CreateObject("Target").transform();
    // The offset from the eye is (0, 3, 3), 45 degrees upward. That is a pitch of -45, which reads
    // back as 315.
    target.SetPosition({1, 1 + 3, 1 + 3});
    t.LookAt(target);
    EXPECT_TRUE(Near(t.forward(), glm::normalize(vec3{0, 1, 1})));
    EXPECT_NEAR(t.eulerAngles().x, 315, 1e-2) << "looking up is a negative pitch";

    vec3 before = t.forward();
    t.LookAt(t.position());  // no direction: unchanged
    EXPECT_TRUE(Near(t.forward(), before));
}

TEST(CoreTransform, TranslateAndRotateInSelfOrWorldSpace) {
    World world;
    Transform& t = world.CreateObject("T").transform();
    t.SetEulerAngles({0, 90, 0});
    // Self space is the default. After the yaw the transform's own forward is +X, so the two units
    // go there, while the next call passes false and moves along world +Z.
    t.Translate({0, 0, 2});
    EXPECT_TRUE(Near(t.position(), {2, 0, 0}));
    t.Translate({0, 0, 2}, false);
    EXPECT_TRUE(Near(t.position(), {2, 0, 2}));

    t.Rotate({90, 0, 0});  // pitch about its own right axis (-Z)
    EXPECT_TRUE(Near(t.forward(), {0, -1, 0}));
    // Back to the starting yaw, so that the world-space turn is measured from the same pose as the
    // self-space one.
    t.SetEulerAngles({0, 90, 0});
    t.Rotate({90, 0, 0}, false);  // about the world X axis
    // Forward already lies on the world X axis and so does not move; only up swings, from +Y to
    // +Z. The same angles in self space pointed forward straight down instead.
    EXPECT_TRUE(Near(t.forward(), {1, 0, 0}));
    EXPECT_TRUE(Near(t.up(), {0, 0, 1}));
}

TEST(CoreTransform, ChangeStampGrowsWhenItOrAnAncestorMoves) {
    World world;
    Transform& root = world.CreateObject("Root").transform();
    Transform& child = world.CreateObject("Child", &root).transform();
    Transform& grandchild = world.CreateObject("Grandchild", &child).transform();
    Transform& sibling = world.CreateObject("Sibling", &root).transform();
    Transform& other = world.CreateObject("Other").transform();

    struct Stamps {
        uint32_t root, child, grandchild, sibling, other;
    };
    // Reads all five stamps together, so that each change can be compared against one snapshot
    // taken just before it.
    auto read = [&] {
        return Stamps{root.changeStamp(), child.changeStamp(), grandchild.changeStamp(), sibling.changeStamp(),
                      other.changeStamp()};
    };

    Stamps s = read();
    child.SetLocalPosition({1, 0, 0});
    Stamps a = read();
    // A move travels down the hierarchy only: the child and what hangs from it get new stamps, its
    // parent and its sibling keep theirs.
    EXPECT_EQ(a.root, s.root);
    EXPECT_GT(a.child, s.child);
    EXPECT_GT(a.grandchild, s.grandchild);
    EXPECT_EQ(a.sibling, s.sibling);

    root.SetLocalRotation(Euler(0, 10, 0));
    Stamps b = read();
    EXPECT_GT(b.root, a.root);
    EXPECT_GT(b.child, a.child);
    EXPECT_GT(b.grandchild, a.grandchild);
    EXPECT_GT(b.sibling, a.sibling);
    EXPECT_EQ(b.other, a.other);

    root.SetLocalScale({2, 2, 2});
    EXPECT_GT(grandchild.changeStamp(), b.grandchild);
    uint32_t beforeReparent = grandchild.changeStamp();
    child.SetParent(&other, false);  // a new parent moves it in the world
    EXPECT_GT(grandchild.changeStamp(), beforeReparent);
    // The local position (1, 0, 0) is kept under Other, which still sits at the origin. The old
    // root's turn and doubled scale no longer apply.
    EXPECT_TRUE(Near(grandchild.position(), {1, 0, 0}));
    uint32_t beforeMove = grandchild.changeStamp();
    other.SetPosition({0, 5, 0});
    // Shows that the grandchild now follows its new ancestor, not only that reparenting changed it
    // once.
    EXPECT_GT(grandchild.changeStamp(), beforeMove);
    EXPECT_TRUE(Near(grandchild.position(), {1, 5, 0}));
}

}  // namespace
}  // namespace kw
