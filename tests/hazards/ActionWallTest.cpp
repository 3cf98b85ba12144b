// The key wall: its marker and burst as "Key" objects come and go, its easing toward each stop,
// and the rotating object's turn per physics step.
#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/Rigidbody.h"
#include "game/hazards/ActionWall.h"
#include "game/hazards/donenObje.h"
#include "tests/hazards/TimedHazardWorld.h"

namespace kw {
namespace {

using test::TimedHazardWorld;

// Drives a wall with a trigger volume, a sliding door and two particle effects through moves of
// tagged bodies, and a turning object through timed runs. KeyWall builds its scene in member
// order, since the objects need the world in w made before them, and its constructor wires the
// door and the burst effect into the ActionWall before the first frame. The wall tests then place
// bodies in or out of the volume, run frames through Step and read back the wall's fields and
// effects. The turning tests use a world of their own and compare rotations after a known number
// of physics steps.
struct KeyWall {
    TimedHazardWorld w;
    Object& wall = w.s.Trigger("Wall", vec3(0, 1, 0), vec3(2, 2, 2));
    Object& door = w.world.CreateObject("Door", &wall.transform());
    Object& burst = w.world.CreateObject("Burst", &wall.transform());
    ActionWall& action = wall.AddComponent<ActionWall>();
    ParticleSystem& doorBurst = TimedHazardWorld::Effect(burst, 0.04f);
    int bursts = 0;  // times the burst started emitting
    bool bursting = false;

    KeyWall() {
        door.transform().SetLocalPosition(vec3(-51, 1.5f, 2));
        action.door = door.transform();
        action.doorParticle = doorBurst;
    }
    // The body starts at x = 10, clear of the volume around x = 0, so nothing enters until a test
    // moves it. Being kinematic, it stays where the test puts it.
    Object& Body(const std::string& name, const std::string& tag) {
        Object& o = w.s.Box(name, vec3(10, 1, 0), vec3(0.5f));
        o.AddComponent<Rigidbody>().isKinematic = true;
        o.SetTag(tag);
        return o;
    }
    // Counts rising edges: a burst adds one only when emission is seen after a frame without it.
    // Two bursts with no quiet frame between them would count as one, so callers must leave time
    // for each to end.
    void Step() {
        w.Frame();
        if (doorBurst.isEmitting() && !bursting) ++bursts;
        bursting = doorBurst.isEmitting();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }
    ParticleSystem* marker() const { return action.particle.Get(); }
};

TEST(ActionWall, MakesItsMarkerUnderItselfAndFindsItsStops) {
    KeyWall k;
    k.Step();
    ASSERT_NE(k.marker(), nullptr);
    Object& marker = k.marker()->object();
    EXPECT_EQ(marker.transform().parent(), &k.wall.transform());
    EXPECT_EQ(marker.transform().localPosition(), vec3(0, 3, 0));  // the template's own placement
    EXPECT_TRUE(k.marker()->isEmitting());
    EXPECT_EQ(k.action._closePos, vec3(-51, 1.5f, 2));
    // The open stop is 3 units along local x from where the door was placed: -51 + 3 = -48, with y
    // and z unchanged.
    EXPECT_EQ(k.action._openPos, vec3(-48, 1.5f, 2));
    EXPECT_EQ(k.bursts, 0);
}

// One move of a body into or out of the volume, and what the wall shows after it.
struct Move {
    const char* body;  // "A" and "B" are tagged "Key", "P" "Player"
    bool in;
    bool open;    // isTriger
    bool marker;  // the marker effect emits
    int bursts;   // bursts so far
};

// The moves of one row run in order on the same wall, so the burst numbers are running totals and
// the order of the rows' entries matters.
struct WallCase {
    const char* name;
    std::vector<Move> moves;
};

class KeyWallMoves : public ::testing::TestWithParam<WallCase> {};

TEST_P(KeyWallMoves, FollowsKeyObjectsComingAndGoing) {
    KeyWall k;
    Object& a = k.Body("A", "Key");
    Object& b = k.Body("B", "Key");
    Object& p = k.Body("P", "Player");
    k.Step();
    int n = 0;
    for (const Move& m : GetParam().moves) {
        Object& body = m.body[0] == 'A' ? a : m.body[0] == 'B' ? b : p;
        // n grows only on an entry, so entries land at x = 0.2, then 0.4, then 0, all inside the
        // volume. An exit goes to 10 + n, for example 11 after one entry.
        body.transform().SetPosition(m.in ? vec3(0.2f * float(++n % 3), 1, 0) : vec3(10 + float(n), 1, 0));
        k.Steps(5);  // the burst of 0.04 s ends in between
        EXPECT_EQ(k.action.isTriger, m.open) << m.body << (m.in ? " in" : " out");
        EXPECT_EQ(k.marker()->isEmitting(), m.marker) << m.body << (m.in ? " in" : " out");
        EXPECT_EQ(k.bursts, m.bursts) << m.body << (m.in ? " in" : " out");
    }
    EXPECT_TRUE(k.w.s.log.errors().empty());
}

// A key gives one burst on its way in and one on its way out. In TwoKeysAreNotCounted B's exit
// finds the wall already shut and still bursts, taking the total from 3 to 4.
INSTANTIATE_TEST_SUITE_P(
    Moves, KeyWallMoves,
    ::testing::Values(WallCase{"KeyInAndOut", {{"A", true, true, false, 1}, {"A", false, false, true, 2}}},
                      WallCase{"TwoKeysAreNotCounted",
                               {{"A", true, true, false, 1},
                                {"B", true, true, false, 2},
                                {"A", false, false, true, 3},  // B is still inside, yet the wall shuts
                                {"B", false, false, true, 4}}},
                      WallCase{
                          "OtherTagsAreIgnored",
                          {{"P", true, false, true, 0}, {"A", true, true, false, 1}, {"P", false, true, false, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ActionWall, EasesTowardEachStopAFifthOfTheWayPerStepWithoutOvershoot) {
    KeyWall k;
    Object& key = k.Body("Key", "Key");
    k.Step();
    key.transform().SetPosition(vec3(0, 1, 0));
    std::vector<float> xs;
    // With 0.8 of the gap left after each step, 3 units shrink below 0.001 in about 36 steps, so
    // 80 leave ample room to settle.
    for (int i = 0; i < 80; ++i) {
        k.Step();
        xs.push_back(k.door.transform().localPosition().x);
    }
    ASSERT_TRUE(k.action.isTriger);
    for (size_t i = 1; i < xs.size(); ++i) {
        EXPECT_LE(xs[i], -48) << i;
        if (xs[i - 1] < -48 + 1e-3f) {
            // From -51 the door goes to -50.4, then to -49.92: each step covers a fifth of what is
            // left, not a fixed distance.
            EXPECT_NEAR(xs[i] - xs[i - 1], (-48 - xs[i - 1]) * 0.2f, 1e-4f) << i;
        }
    }
    EXPECT_NEAR(xs.back(), -48, 1e-3f);
    EXPECT_EQ(k.door.transform().localPosition().y, 1.5f);  // along local x only
    key.transform().SetPosition(vec3(10, 1, 0));
    for (int i = 0; i < 80; ++i) {
        k.Step();
        EXPECT_GE(k.door.transform().localPosition().x, -51);
    }
    EXPECT_NEAR(k.door.transform().localPosition().x, -51, 1e-3f);
}

struct TurnCase {
    const char* name;
    float y, x, z;  // donmeHizi, donmeX, donmeZ
    vec3 startEuler;
    int steps;
    float fps;  // frames per second of the run; the physics steps stay at 50 per second
    quat expected;
};

class RotatingObject : public ::testing::TestWithParam<TurnCase> {};

TEST_P(RotatingObject, TurnsByItsAmountsEveryPhysicsStep) {
    const TurnCase& c = GetParam();
    TimedHazardWorld w;
    Object& bar = w.world.CreateObject("Bar");
    bar.transform().SetLocalEulerAngles(c.startEuler);
    // Read back from the transform instead of being built from the angles, so the case that must
    // not move can be compared for exact equality.
    const quat start = bar.transform().localRotation();
    auto& turn = bar.AddComponent<donenObje>();
    turn.donmeHizi = c.y;
    turn.donmeX = c.x;
    turn.donmeZ = c.z;
    // The length is given in physics steps: 50 steps of 0.02 s make one second, whether that
    // second is drawn in 50 frames or 25.
    w.s.RunFor(float(c.steps) * Time::kFixedStep, c.fps);
    EXPECT_EQ(w.world.time().fixedStepCount(), c.steps);
    const quat got = bar.transform().localRotation();
    if (c.x == 0 && c.y == 0 && c.z == 0) {
        EXPECT_EQ(got, start);  // exactly still
    } else {
        // A quaternion and its negative are the same rotation, hence the absolute value. The dot
        // product is 1 only between unit quaternions, hence the normalizing.
        EXPECT_NEAR(std::abs(glm::dot(got, glm::normalize(c.expected))), 1, 1e-5f);
    }
}

// Two degrees a step over 50 steps give the 100 degrees of the first two rows. AboutItsOwnAxes has
// the turn on the right of the starting rotation, which makes it a turn about the object's own
// axes. The expected value of AllZeroStaysStill is not read.
INSTANTIATE_TEST_SUITE_P(
    Turns, RotatingObject,
    ::testing::Values(TurnCase{"DefaultIs100DegreesPerSecond", 2, 0, 0, vec3(0), 50, 50, Euler(0, 100, 0)},
                      TurnCase{"PerStepWhateverTheFrameRate", 2, 0, 0, vec3(0), 50, 25, Euler(0, 100, 0)},
                      TurnCase{"OneStepAppliesZThenXThenY", 20, 10, 30, vec3(0), 1, 50, Euler(10, 20, 30)},
                      TurnCase{"AboutItsOwnAxes", 0, 90, 0, vec3(0, 90, 0), 1, 50, Euler(0, 90, 0) * Euler(90, 0, 0)},
                      TurnCase{"AllZeroStaysStill", 0, 0, 0, vec3(10, 20, 30), 50, 50, quat()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kw
