// The character capsule: walking over flat ground, slopes and steps, sliding along walls, falling
// under the caller's gravity, its rest after a spawn, teleport or landing, its grounded flag and
// measured velocity, riding a parent, being pushed out of what moved into it, and carrying what is
// parented under it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <tuple>

#include "tests/physics/PhysicsTestSupport.h"

namespace kw {
namespace {

using test::EveryFrame;
using test::EveryStep;
using test::PhysicsScene;

// Walks the capsule along `velocity` (horizontal) with gravity added by the caller, the way a
// movement controller does: -2 m/s while grounded, else accumulating g.
struct Walker {
    Walker(CharacterCapsule* c, vec3 v) : capsule(c), velocity(v) {}
    CharacterCapsule* capsule = nullptr;
    vec3 velocity{0};
    float vertical = 0;
    float gravity = -9.81f;
    std::vector<float> heights;
    std::vector<vec3> positions;
    std::vector<bool> grounded;

    void Step() {
        float dt = capsule->world().time().deltaTime();
        if (capsule->isGrounded() && vertical < 0) vertical = -2;
        vertical += gravity * dt;
        capsule->Move(velocity * dt + vec3(0, vertical * dt, 0));
        heights.push_back(capsule->transform().position().y);
        positions.push_back(capsule->transform().position());
        grounded.push_back(capsule->isGrounded());
    }
};

void Drive(PhysicsScene& s, Walker& w) {
    EveryStep(s, [&w] { w.Step(); });
}

// A ramp rising toward +X at `degrees`, its surface meeting the floor at x = x0.
Object& Ramp(PhysicsScene& s, float x0, float degrees, float length = 12) {
    float a = Radians(degrees);
    vec3 along(std::cos(a), std::sin(a), 0), normal(-std::sin(a), std::cos(a), 0);
    Object& o = s.Box("Ramp", vec3(x0, 0, 0) + along * (length * 0.5f) - normal * 0.5f, vec3(length, 1, 20));
    o.transform().SetRotation(Euler(0, 0, degrees));
    return o;
}

struct TerrainCase {
    const char* name;
    float slope;       // degrees; 0: a step instead
    float stepHeight;  // metres, when slope is 0
    float slopeLimit;
    float stepOffset;
    bool climbs;
};

std::ostream& operator<<(std::ostream& os, const TerrainCase& c) { return os << c.name; }

class PhysicsCapsuleTerrain : public ::testing::TestWithParam<TerrainCase> {};

TEST_P(PhysicsCapsuleTerrain, ClimbsWhatItMayAndStopsAtTheRest) {
    const TerrainCase& tc = GetParam();
    PhysicsScene s;
    s.Floor();
    const float x0 = 2;  // where the slope or step begins
    if (tc.slope > 0)
        Ramp(s, x0, tc.slope);
    else if (tc.stepHeight > 0)
        s.Box("Step", vec3(x0 + 5, tc.stepHeight * 0.5f, 0), vec3(10, tc.stepHeight, 20));
    CharacterCapsule& c = s.Character("Walker", vec3(0, 0.1f, 0));
    c.slopeLimit = tc.slopeLimit;
    c.stepOffset = tc.stepOffset;
    Walker w{&c, vec3(2, 0, 0)};
    Drive(s, w);
    s.Steps(150);  // 3 s at 2 m/s: 6 m of intended travel

    vec3 p = c.transform().position();
    const float r = c.radius;
    if (tc.climbs) {
        EXPECT_GT(p.x, x0 + 2) << "it got onto the slope or step and kept going";
        float ground = tc.slope > 0 ? (p.x - x0) * std::tan(Radians(tc.slope)) : tc.stepHeight;
        // Feet on the surface (the capsule's rounded bottom sits a little higher on a slope).
        float onSlope = tc.slope > 0 ? r / std::cos(Radians(tc.slope)) - r : 0;
        EXPECT_NEAR(p.y, ground + onSlope + c.skinWidth, 0.05f);
        EXPECT_TRUE(c.isGrounded());
    } else {
        EXPECT_LT(p.x, x0 + 0.1f) << "it must not get onto what it may not climb";
        EXPECT_LT(p.y, 0.2f);
        // Pushing against it does not make the capsule bob or shuffle.
        for (auto it = w.positions.end() - 50; it != w.positions.end(); ++it)
            EXPECT_LT(glm::distance(*it, w.positions.back()), 1e-3f) << "frame " << (it - w.positions.begin());
        EXPECT_TRUE(c.isGrounded());
    }
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsCapsuleTerrain,
                         ::testing::Values(TerrainCase{"FlatGround", 0, 0.0f, 45, 0.3f, true},
                                           TerrainCase{"Slope30", 30, 0, 45, 0.3f, true},
                                           TerrainCase{"Slope60", 60, 0, 45, 0.3f, false},
                                           TerrainCase{"Slope60WithStepOffset", 60, 0, 45, 0.5f, false},
                                           TerrainCase{"Step03", 0, 0.3f, 45, 0.35f, true},
                                           TerrainCase{"Step05", 0, 0.5f, 45, 0.35f, false},
                                           TerrainCase{"Step03NoStepOffset", 0, 0.3f, 45, 0.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// How the capsule came to stand on the floor before it walks to a step.
enum class Arrival { Spawned, Teleported, Landed };

struct StepCase {
    const char* name;
    float height;
    bool climbs;  // the step offset is 0.3
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

using StepArrival = std::tuple<StepCase, Arrival, int>;  // and the frames per second

std::string StepArrivalName(const StepArrival& p) {
    static const char* const arrivals[] = {"Spawned", "Teleported", "Landed"};
    return std::string(std::get<0>(p).name) + arrivals[int(std::get<1>(p))] + std::to_string(std::get<2>(p)) + "fps";
}

// However it got onto the floor, the capsule rests at its skin width and climbs any step up to its
// step offset, at any frame rate.
class PhysicsCapsuleStepAfterArrival : public ::testing::TestWithParam<StepArrival> {};

TEST_P(PhysicsCapsuleStepAfterArrival, RestsAtItsSkinWidthAndClimbsStepsUpToItsOffset) {
    const auto& [step, arrival, fps] = GetParam();
    PhysicsScene s;
    s.Floor();
    const float face = 3;  // the step's face, across the capsule's way along +X
    s.Box("Step", vec3(face + 5, step.height * 0.5f, 0), vec3(10, step.height, 20));
    // Shaped as the playable characters are.
    CharacterCapsule& c = s.Character("Walker", vec3(0, arrival == Arrival::Landed ? 0.6f : 0.0f, 0), 0.45f, 1.9f);
    c.stepOffset = 0.3f;
    Walker w{&c, vec3(0)};
    EveryFrame(s, [&w] { w.Step(); });
    s.RunFor(1, float(fps));
    if (arrival == Arrival::Teleported) {
        // Respawned flush on the floor after having landed there.
        c.Teleport(vec3(0, 0, 0));
        s.RunFor(0.5f, float(fps));
    }
    ASSERT_TRUE(c.isGrounded());
    EXPECT_NEAR(c.transform().position().y, c.skinWidth, 0.005f) << "it rests at its skin width above the floor";

    w.velocity = vec3(2, 0, 0);
    s.RunFor(3, float(fps));  // 6 m of intended travel
    const vec3 p = c.transform().position();
    if (step.climbs) {
        EXPECT_GT(p.x, face + 2) << "it climbed the step and walked on";
        EXPECT_NEAR(p.y, step.height + c.skinWidth, 0.01f);
    } else {
        EXPECT_LT(p.x, face) << "it stays in front of the step";
        EXPECT_NEAR(p.y, c.skinWidth, 0.01f);
    }
    EXPECT_TRUE(c.isGrounded());
}

INSTANTIATE_TEST_SUITE_P(
    Physics, PhysicsCapsuleStepAfterArrival,
    ::testing::Combine(::testing::Values(StepCase{"Step010", 0.1f, true}, StepCase{"Step025", 0.25f, true},
                                         StepCase{"Step029", 0.29f, true}, StepCase{"Step035", 0.35f, false}),
                       ::testing::Values(Arrival::Spawned, Arrival::Teleported, Arrival::Landed),
                       ::testing::Values(30, 60, 120)),
    [](const auto& info) { return StepArrivalName(info.param); });

TEST(PhysicsCapsule, WalksFlatGroundGroundedAtItsSpeed) {
    PhysicsScene s;
    s.Floor();
    CharacterCapsule& c = s.Character("Walker", vec3(0, 0.5f, 0));
    Walker w{&c, vec3(2, 0, 1)};
    Drive(s, w);
    s.Steps(100);
    vec3 p = c.transform().position();
    EXPECT_NEAR(p.x, 2 * 2.0f, 0.1f);
    EXPECT_NEAR(p.z, 1 * 2.0f, 0.05f);
    EXPECT_NEAR(p.y, c.skinWidth, 0.01f) << "it keeps its skin width above the ground";
    EXPECT_TRUE(c.isGrounded());
    EXPECT_EQ(c.collisionFlags(), kCollidedBelow);
    EXPECT_NEAR(c.velocity().x, 2, 1e-3f);
    EXPECT_NEAR(c.velocity().z, 1, 1e-3f);
    EXPECT_NEAR(c.velocity().y, 0, 1e-3f) << "the ground absorbs the downward push";
}

TEST(PhysicsCapsule, SlidesAlongAWallKeepingTheParallelPart) {
    PhysicsScene s;
    s.Floor();
    s.Box("Wall", vec3(0, 1.5f, 2.5f), vec3(40, 3, 1));  // its face at z = 2
    CharacterCapsule& c = s.Character("Walker", vec3(-5, 0.1f, 0));
    Walker w{&c, vec3(2, 0, 2)};
    Drive(s, w);
    s.Steps(100);  // 2 s: reaches the wall after about 0.7 s
    vec3 p = c.transform().position();
    EXPECT_NEAR(p.x, -5 + 2 * 2.0f, 0.05f) << "the part along the wall is kept whole";
    EXPECT_NEAR(p.z, 2 - c.radius - c.skinWidth, 0.01f);
    EXPECT_EQ(c.collisionFlags(), kCollidedBelow | kCollidedSides);
    EXPECT_NEAR(c.velocity().x, 2, 1e-3f);
    EXPECT_NEAR(c.velocity().z, 0, 1e-3f);
}

TEST(PhysicsCapsule, StopsInACornerWithoutJitter) {
    PhysicsScene s;
    s.Floor();
    s.Box("WallZ", vec3(0, 1.5f, 2.5f), vec3(10, 3, 1));
    s.Box("WallX", vec3(2.5f, 1.5f, 0), vec3(1, 3, 10));
    CharacterCapsule& c = s.Character("Walker", vec3(0, 0.1f, 0));
    Walker w{&c, vec3(3, 0, 3)};
    Drive(s, w);
    s.Steps(60);
    vec3 before = c.transform().position();
    s.Steps(20);
    vec3 after = c.transform().position();
    EXPECT_LT(glm::distance(before, after), 1e-4f);
    EXPECT_NEAR(after.x, 2 - c.radius - c.skinWidth, 0.01f);
    EXPECT_NEAR(after.z, 2 - c.radius - c.skinWidth, 0.01f);
}

struct FallCase {
    const char* name;
    float startHeight;
    float constantSpeed;  // 0: accelerate under gravity
    float floorThickness;
};

std::ostream& operator<<(std::ostream& os, const FallCase& c) { return os << c.name; }

class PhysicsCapsuleFall : public ::testing::TestWithParam<FallCase> {};

TEST_P(PhysicsCapsuleFall, LandsOnTheFloorGrounded) {
    const FallCase& fc = GetParam();
    PhysicsScene s;
    s.Box("Floor", vec3(0, -fc.floorThickness * 0.5f, 0), vec3(20, fc.floorThickness, 20));
    CharacterCapsule& c = s.Character("Faller", vec3(0, fc.startHeight, 0));
    float vertical = -fc.constantSpeed;
    bool landed = false;
    int landedAt = -1, frame = 0;
    EveryStep(s, [&] {
        float dt = s.world.time().deltaTime();
        if (fc.constantSpeed == 0) vertical += -9.81f * dt;
        c.Move(vec3(0, vertical * dt, 0));
        ++frame;
        if (!landed && c.isGrounded()) {
            landed = true;
            landedAt = frame;
        }
    });
    s.Steps(200);
    EXPECT_TRUE(landed);
    EXPECT_TRUE(c.isGrounded());
    EXPECT_NEAR(c.transform().position().y, c.skinWidth, 0.01f) << "on the floor, not through it";
    // It lands when the fall reaches the floor, not before.
    float expected = fc.constantSpeed > 0 ? fc.startHeight / (fc.constantSpeed * 0.02f)
                                          : std::sqrt(2 * fc.startHeight / 9.81f) / 0.02f;
    EXPECT_NEAR(float(landedAt), expected, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsCapsuleFall,
                         ::testing::Values(FallCase{"UnderGravity", 3, 0, 1},
                                           FallCase{"At20MetresASecond", 4, 20, 0.1f},
                                           FallCase{"At20MetresASecondFromLow", 0.5f, 20, 0.05f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsCapsule, MeasuredVelocityIsWhatItTravelledOverTheFrame) {
    PhysicsScene s;
    s.Floor();
    s.Box("Wall", vec3(1.5f, 1.5f, 0), vec3(1, 3, 10));  // face at x = 1
    CharacterCapsule& c = s.Character("Walker", vec3(0, 0.08f, 0));
    s.loop.RunFrame(0.05f);
    // Outside a fixed step, deltaTime is the frame's time: the velocity divides by it.
    ASSERT_FLOAT_EQ(s.world.time().deltaTime(), 0.05f);
    int flags = c.Move(vec3(0.1f, 0, 0));
    EXPECT_EQ(flags, kCollidedNone);
    EXPECT_NEAR(c.velocity().x, 0.1f / s.world.time().deltaTime(), 1e-3f);
    // Blocked after part of the way: only the part travelled counts.
    float before = c.transform().position().x;
    flags = c.Move(vec3(2, 0, 0));
    float travelled = c.transform().position().x - before;
    EXPECT_EQ(flags, kCollidedSides);
    EXPECT_LT(travelled, 0.5f);
    EXPECT_NEAR(c.velocity().x, travelled / s.world.time().deltaTime(), 1e-3f);
}

TEST(PhysicsCapsule, SnapsDownWhileWalkingDownASlope) {
    PhysicsScene s;
    s.Floor(-20);
    Object& ramp = Ramp(s, 0, 25, 30);
    ramp.transform().SetPosition(ramp.transform().position() - vec3(0, 10, 0));
    // Walk down the ramp (toward -X) fast enough that the -2 m/s ground push alone would leave it.
    float surfaceAt8 = 8 * std::tan(Radians(25.0f)) - 10;
    CharacterCapsule& c = s.Character("Walker", vec3(8, surfaceAt8 + 0.15f, 0));
    Walker w{&c, vec3(0)};
    Drive(s, w);
    s.Steps(15);  // settle onto the ramp
    ASSERT_TRUE(c.isGrounded());
    w.velocity = vec3(-6, 0, 0);
    w.grounded.clear();
    s.Steps(40);
    for (size_t i = 0; i < w.grounded.size(); ++i) EXPECT_TRUE(w.grounded[i]) << "frame " << i;
    EXPECT_LT(c.transform().position().x, 3.5f);
}

TEST(PhysicsCapsule, DoesNotSnapWhenJumpingOrWalkingOffAHighLedge) {
    PhysicsScene s;
    s.Floor(-2);
    s.Box("Ledge", vec3(-5, -0.5f, 0), vec3(10, 1, 10));  // top at 0, edge at x = 0
    CharacterCapsule& c = s.Character("Walker", vec3(-1, 0.1f, 0));
    Walker w{&c, vec3(4, 0, 0)};
    Drive(s, w);
    s.Steps(30);
    // Past the edge the drop (2 m) exceeds the step offset: it falls instead of snapping.
    int firstAir = -1;
    for (size_t i = 0; i < w.grounded.size(); ++i)
        if (!w.grounded[i]) {
            firstAir = int(i);
            break;
        }
    ASSERT_GE(firstAir, 0);
    EXPECT_GT(w.heights[firstAir + 2], -1.9f);
    EXPECT_LT(w.heights[firstAir + 4], w.heights[firstAir]);
    s.Steps(60);
    EXPECT_TRUE(c.isGrounded());
    EXPECT_NEAR(c.transform().position().y, -2 + c.skinWidth, 0.01f);
}

TEST(PhysicsCapsule, RidesTheObjectItIsParentedUnder) {
    PhysicsScene s;
    s.Floor(-5);
    Object& platform = s.Box("Platform", vec3(0, -0.25f, 0), vec3(6, 0.5f, 6));
    CharacterCapsule& c = s.Character("Rider", vec3(0, 0.1f, 0));
    c.transform().SetParent(&platform.transform());
    Walker w{&c, vec3(0)};
    Drive(s, w);
    s.Steps(10);
    vec3 start = c.transform().position();
    // The platform moves 1 m/s along X and rises 0.5 m/s.
    EveryStep(
        s, [&] { platform.transform().SetPosition(platform.transform().position() + vec3(0.02f, 0.01f, 0)); }, "Mover");
    s.Steps(50);
    vec3 end = c.transform().position();
    EXPECT_NEAR(end.x - start.x, 1.0f, 0.03f);
    EXPECT_NEAR(end.y - start.y, 0.5f, 0.03f);
    EXPECT_TRUE(c.isGrounded());
    // Its own moves are world displacements on top of the ride.
    w.velocity = vec3(0, 0, 1);
    s.Steps(50);
    EXPECT_NEAR(c.transform().position().z - end.z, 1.0f, 0.05f);
}

TEST(PhysicsCapsule, IsPushedOutOfWhatMovedIntoIt) {
    PhysicsScene s;
    s.Floor();
    CharacterCapsule& c = s.Character("Walker", vec3(0, 0.08f, 0));
    Walker w{&c, vec3(0)};
    Drive(s, w);
    s.Steps(5);
    // A box moves into the capsule's side.
    Object& block = s.Box("Block", vec3(3, 1, 0), vec3(2, 2, 2));
    s.Steps(1);
    block.transform().SetPosition(vec3(1.2f, 1, 0));  // its face at x = 0.2, inside the capsule
    s.Steps(3);
    vec3 p = c.transform().position();
    EXPECT_LE(p.x, 0.2f - c.radius + 1e-3f) << "pushed clear of the box";
    EXPECT_NEAR(p.y, c.skinWidth, 0.02f);
    EXPECT_TRUE(c.isGrounded());
}

// A load held in front of the capsule and parented under it, reaching into it (a crate in the
// arms): neither its own body nor a plain collider stops the walk or pushes the capsule away.
struct LoadCase {
    const char* name;
    bool body;    // a kinematic body, or a collider without one
    float ahead;  // the load's centre before the capsule's axis (its half size is 0.45)
};
std::ostream& operator<<(std::ostream& os, const LoadCase& c) { return os << c.name; }

class PhysicsCapsuleLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(PhysicsCapsuleLoad, WalksAndStandsWithWhatItCarries) {
    PhysicsScene s;
    s.Floor();
    CharacterCapsule& c = s.Character("Carrier", vec3(0, 0.08f, 0), 0.45f, 1.9f);
    Object& load = s.Box("Load", vec3(0), vec3(0.9f), &c.transform());
    load.transform().SetLocalPosition(vec3(0, 1.05f, GetParam().ahead));
    if (GetParam().body) load.AddComponent<Rigidbody>().isKinematic = true;
    Walker w{&c, vec3(0)};
    Drive(s, w);
    s.Steps(10);
    const vec3 still = c.transform().position();
    EXPECT_LT(glm::distance(still, vec3(0, c.skinWidth, 0)), 0.01f) << "standing, it is not pushed off";
    w.velocity = vec3(0, 0, 2);  // toward the load
    s.Steps(50);
    EXPECT_NEAR(c.transform().position().z - still.z, 2.0f, 0.05f) << "it walks on at its speed";
    w.velocity = vec3(-2, 0, 0);
    s.Steps(50);
    EXPECT_NEAR(c.transform().position().x - still.x, -2.0f, 0.05f);
    EXPECT_TRUE(c.isGrounded());
}

INSTANTIATE_TEST_SUITE_P(Loads, PhysicsCapsuleLoad,
                         ::testing::Values(LoadCase{"BodyReachingIn", true, 0.75f},
                                           LoadCase{"BodyJustAhead", true, 1.0f},
                                           LoadCase{"ColliderReachingIn", false, 0.75f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsCapsule, TeleportMovesWithoutSweeping) {
    PhysicsScene s;
    s.Floor();
    s.Box("Wall", vec3(2, 1.5f, 0), vec3(1, 3, 10));
    CharacterCapsule& c = s.Character("Walker", vec3(0, 0.08f, 0));
    s.Steps(1);                     // shapes and layers set after AddComponent take effect at the next step
    c.Teleport(vec3(5, 0.08f, 0));  // through the wall
    EXPECT_EQ(c.transform().position(), vec3(5, 0.08f, 0));
    EXPECT_EQ(c.velocity(), vec3(0));
    c.Move(vec3(0, -0.05f, 0));
    EXPECT_NEAR(c.transform().position().x, 5, 1e-4f);
    EXPECT_TRUE(c.isGrounded());
    // Placing its object teleports it too: queries find it there at once.
    PlaceObject(c.object(), vec3(-5, 0.08f, 0));
    EXPECT_FALSE(c.isGrounded());
    RaycastHit hit;
    ASSERT_TRUE(s.physics.Raycast(vec3(-5, 5, 0), vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.collider, &c);
}

TEST(PhysicsCapsule, PushesNothingAndIgnoresTriggersInItsWay) {
    PhysicsScene s;
    s.Floor();
    Rigidbody& box = s.DynamicBox("Crate", vec3(2, 0.5f, 0));
    s.Trigger("Zone", vec3(-2, 1, 0), vec3(1, 2, 1));
    CharacterCapsule& c = s.Character("Walker", vec3(0, 0.08f, 0));
    s.Steps(20);
    vec3 crate = box.transform().position();
    Walker w{&c, vec3(2, 0, 0)};
    Drive(s, w);
    s.Steps(50);
    EXPECT_LT(c.transform().position().x, 2 - 0.5f - c.radius + 0.01f) << "the crate stops it";
    EXPECT_LT(glm::distance(box.transform().position(), crate), 0.02f) << "and it does not push the crate";
    w.velocity = vec3(-2, 0, 0);
    s.Steps(120);
    EXPECT_LT(c.transform().position().x, -3) << "it walked through the trigger";
}

TEST(PhysicsCapsule, RespectsTheCollisionMatrix) {
    PhysicsScene s;
    Object& floor = s.Floor();
    floor.SetLayer(3);
    CharacterCapsule& c = s.Character("Ghost", vec3(0, 1, 0));
    c.object().SetLayer(4);
    s.physics.IgnoreLayerCollision(3, 4);
    s.Steps(1);
    c.Move(vec3(0, -3, 0));
    EXPECT_NEAR(c.transform().position().y, -2, 1e-4f) << "the floor's layer does not collide with it";
    EXPECT_FALSE(c.isGrounded());
}

}  // namespace
}  // namespace kw
