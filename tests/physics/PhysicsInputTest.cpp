// Bad input to the physics components: each is reported once per component (or has a defined
// meaning) and never crashes or leaves a non-finite pose.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

#include "tests/physics/PhysicsTestSupport.h"

namespace kw {
namespace {

using test::PhysicsScene;

// Feeds zero, negative, NaN and infinite values to physics components and to the world's settings,
// then checks both the resulting pose and the error log. In the table-driven part, a row builds
// one faulty object, the shared body runs 120 steps, demands a finite position and the expected
// number of errors, and finally calls the row's own check. Expected heights come from objects
// settling on a floor whose top is at y = 0. The plain tests at the end cover calls made directly
// on a capsule and on the world.
bool Finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct BadCase {
    const char* name;
    // Builds the bad thing; returns the object whose pose must stay finite.
    std::function<Object&(PhysicsScene&)> make;
    // Matched as a substring, so it need only hold the telling words. Must not be null, because it
    // is turned into a std::string.
    const char* message;  // part of the one error expected; empty: none expected
    // Runs after the 120 steps and the error checks, and may step the scene further. Null when a
    // finite position is all that is asked.
    std::function<void(PhysicsScene&, Object&)> check;
};

std::ostream& operator<<(std::ostream& os, const BadCase& c) { return os << c.name; }

class PhysicsBadInput : public ::testing::TestWithParam<BadCase> {};

// 120 steps last 2.4 s. That is ample for a fall of 2 m, about 0.64 s, to end at rest, and long
// enough for an error repeated every step to show.
TEST_P(PhysicsBadInput, IsReportedOnceAndLeavesTheWorldSound) {
    const BadCase& bc = GetParam();
    PhysicsScene s;
    s.Floor();
    // The fault is in place before the 120 steps begin, though a row may step the scene itself
    // first, as the NaN position does.
    Object& o = bc.make(s);
    s.Steps(120);
    EXPECT_TRUE(Finite(o.transform().position())) << o.transform().position().x;
    int matching = 0;
    for (const std::string& e : s.log.errors())
        if (std::string(bc.message).size() && e.find(bc.message) != std::string::npos) ++matching;
    if (std::string(bc.message).empty()) {
        EXPECT_TRUE(s.log.errors().empty()) << s.log.errors()[0];
    } else {
        EXPECT_EQ(matching, 1) << "reported once, not every step";
        // Together with the matching count this rules out unrelated errors: the one error logged
        // has to be the expected one.
        EXPECT_EQ(s.log.errors().size(), 1u) << s.log.errors().front() << " / " << s.log.errors().back();
    }
    if (bc.check) bc.check(s, o);
}

// The size is written to the collider before any step is taken, so the bad value is present when
// the shape is first simulated.
Object& BoxOfSize(PhysicsScene& s, vec3 size) {
    Rigidbody& r = s.DynamicBox("Box", vec3(0, 2, 0));
    r.object().GetComponent<BoxCollider>()->size = size;
    return r.object();
}

// A box of size 0 has next to no half height, so its centre comes to rest almost on the floor,
// where a 1 m box would stay at 0.5.
void RestsNearFloor(PhysicsScene&, Object& o) { EXPECT_NEAR(o.transform().position().y, 0, 0.05f); }

// Rows with a height check show what stands in for the bad value: a size of -1 rests at 0.5, as a
// 1 m box does, and so does a radius of -0.5. The NaN size makes no promise beyond a finite pose.
INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsBadInput,
    ::testing::Values(
        BadCase{"ZeroBoxSize", [](PhysicsScene& s) -> Object& { return BoxOfSize(s, vec3(0)); }, "above 0",
                RestsNearFloor},
        BadCase{"NegativeBoxSizeIsItsMagnitude", [](PhysicsScene& s) -> Object& { return BoxOfSize(s, vec3(-1)); },
                "above 0", [](PhysicsScene&, Object& o) { EXPECT_NEAR(o.transform().position().y, 0.5f, 0.02f); }},
        BadCase{"NaNBoxSize", [](PhysicsScene& s) -> Object& { return BoxOfSize(s, vec3(NAN, 1, 1)); }, "above 0",
                nullptr},
        BadCase{"NegativeSphereRadius",
                [](PhysicsScene& s) -> Object& {
                    Rigidbody& r = s.Ball("Ball", vec3(0, 2, 0));
                    // Used by its magnitude, 0.5, the radius leaves the ball's centre 0.5 above
                    // the floor.
                    r.object().GetComponent<SphereCollider>()->radius = -0.5f;
                    return r.object();
                },
                "above 0", [](PhysicsScene&, Object& o) { EXPECT_NEAR(o.transform().position().y, 0.5f, 0.02f); }},
        BadCase{"NaNCenter",
                [](PhysicsScene& s) -> Object& {
                    Object& o = BoxOfSize(s, vec3(1));
                    // A resting height of 0.5 is that of a 1 m box with no offset, so the NaN
                    // centre must not shift the shape.
                    o.GetComponent<BoxCollider>()->center = vec3(NAN);
                    return o;
                },
                "center must be finite",
                [](PhysicsScene&, Object& o) { EXPECT_NEAR(o.transform().position().y, 0.5f, 0.02f); }},
        BadCase{"ZeroMassOnADynamicBody",
                [](PhysicsScene& s) -> Object& {
                    Rigidbody& r = s.DynamicBox("Box", vec3(0, 5, 0));
                    r.mass = 0;
                    // Without gravity the box has no velocity when the check runs, so the impulse
                    // alone decides the speed measured there.
                    r.useGravity = false;
                    return r.object();
                },
                "mass must be above 0",
                [](PhysicsScene& s, Object& o) {
                    Rigidbody& r = *o.GetComponent<Rigidbody>();
                    r.AddForce(vec3(3, 0, 0), ForceMode::Impulse);
                    s.Steps(1);
                    EXPECT_NEAR(r.velocity().x, 3, 1e-3f) << "taken as mass 1";
                }},
        BadCase{"ZeroMassOnAKinematicBodyIsFine",
                [](PhysicsScene& s) -> Object& {
                    Rigidbody& r = s.DynamicBox("Box", vec3(0, 5, 0));
                    r.mass = 0;
                    // The same zero mass as in the row above, but on a kinematic body it must log
                    // nothing, hence the empty message.
                    r.isKinematic = true;
                    return r.object();
                },
                "", nullptr},
        BadCase{"NaNForce",
                [](PhysicsScene& s) -> Object& {
                    Rigidbody& r = s.DynamicBox("Box", vec3(0, 2, 0));
                    // Three bad forces and one infinite velocity make four refused calls on one
                    // body, yet only a single error may be logged. The box then falls as if none
                    // had been made.
                    for (int i = 0; i < 3; ++i) r.AddForce(vec3(NAN, 0, 0));
                    r.SetVelocity(vec3(INFINITY, 0, 0));
                    return r.object();
                },
                "needs finite values",
                [](PhysicsScene&, Object& o) { EXPECT_NEAR(o.transform().position().y, 0.5f, 0.02f); }},
        BadCase{"NaNPositionOfABody",
                [](PhysicsScene& s) -> Object& {
                    Rigidbody& r = s.DynamicBox("Box", vec3(0, 0.5f, 0));
                    // This step gives the body a valid pose to keep before the transform is
                    // spoilt. The shared test also requires the transform itself to be finite
                    // again after its 120 steps.
                    s.Steps(1);
                    r.transform().SetPosition(vec3(NAN, 0, 0));
                    return r.object();
                },
                "not finite",
                [](PhysicsScene&, Object& o) {
                    EXPECT_TRUE(Finite(o.GetComponent<Rigidbody>()->position())) << "the body kept its last pose";
                }},
        BadCase{"MeshColliderWithoutAMesh",
                [](PhysicsScene& s) -> Object& {
                    Object& o = s.world.CreateObject("Empty");
                    o.AddComponent<MeshCollider>();
                    return o;
                },
                "has no mesh", nullptr},
        BadCase{"MeshColliderOnADynamicBody",
                [](PhysicsScene& s) -> Object& {
                    Object& o = s.world.CreateObject("Hull");
                    o.transform().SetPosition(vec3(0, 2, 0));
                    o.AddComponent<MeshCollider>().mesh =
                        Asset<Mesh>(std::make_shared<Mesh>(Mesh::Cube()), "builtin:cube");
                    // Gives the body a second, valid shape. Only the mesh is refused, so the body
                    // must still land, on the sphere, with its centre at 0.5.
                    o.AddComponent<SphereCollider>();
                    o.AddComponent<Rigidbody>();
                    return o;
                },
                "cannot be part of a dynamic body",
                [](PhysicsScene&, Object& o) {
                    EXPECT_NEAR(o.transform().position().y, 0.5f, 0.02f) << "its sphere landed";
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// Shares its suite name with the fixture above without a clash, since gtest registers the
// parameterised cases under the prefix "Physics/".
TEST(PhysicsBadInput, CapsuleRadiusZeroIsReportedAndMoveIgnoresNonFiniteSteps) {
    PhysicsScene s;
    s.Floor();
    CharacterCapsule& c = s.Character("Walker", vec3(0, 1, 0));
    c.radius = 0;
    s.Steps(1);
    for (int i = 0; i < 5; ++i) c.Move(vec3(NAN, 0, 0));
    // Compared exactly: five NaN moves must change nothing, and the step before them must not let
    // the capsule fall.
    EXPECT_EQ(c.transform().position(), vec3(0, 1, 0));
    // Asks for 2 m down from y = 1, which would end at -1 if the floor did not stop the capsule.
    c.Move(vec3(0, -2, 0));
    EXPECT_NEAR(c.transform().position().y, 0, 0.01f) << "a needle-thin capsule still lands";
    EXPECT_TRUE(s.log.HasError({"Walker", "above 0"}));
    EXPECT_TRUE(s.log.HasError({"Walker", "finite displacement"}));
    // One error for the radius and one for the five bad moves together: repeats are held back per
    // kind of fault, not per component as a whole.
    EXPECT_EQ(s.log.errors().size(), 2u);
}

TEST(PhysicsBadInput, WorldSettingsRejectNonsense) {
    PhysicsScene s;
    s.physics.Simulate(0);
    s.physics.Simulate(-1);
    s.physics.Simulate(NAN);
    s.physics.SetGravity(vec3(NAN));
    // The refused gravity leaves the earlier value in force, rather than zero or NaN.
    EXPECT_EQ(s.physics.gravity(), vec3(0, -9.81f, 0));
    s.physics.IgnoreLayerCollision(32, 0);
    s.physics.IgnoreLayerCollision(-1, 3);
    // Asking about a layer out of range answers false and logs nothing. The total stays at 1 for
    // the three bad steps, 1 for gravity and 2 for the layer pairs.
    EXPECT_FALSE(s.physics.GetIgnoreLayerCollision(40, 0));
    EXPECT_EQ(s.log.errors().size(), 4u) << "the bad step once, gravity, and each bad layer pair";
}

}  // namespace
}  // namespace kw
