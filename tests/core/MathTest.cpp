// The engine's math conventions on top of GLM: Euler angles, look rotations, and angle helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "engine/math/Math.h"

namespace kw {
namespace {

// Checks the math helpers against worked values and against rules that hold for a whole range of
// input. The Euler, look, angle-difference and damping checks are parameterised: a case struct
// holds input and expected result, a TEST_P body runs once per case, and the table below it
// supplies the cases. Vectors go through Near, Euler triples through SameAngles and quaternions
// through SameRotation; these return an AssertionResult, so a failure prints the values or the
// axis that differ. The cases share no state and can run in any order.
testing::AssertionResult Near(vec3 actual, vec3 expected, float tolerance = 1e-4f) {
    if (glm::length(actual - expected) <= tolerance) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Angles compared around the circle, so 359.9999 and 0 are close.
testing::AssertionResult SameAngles(vec3 actual, vec3 expected, float tolerance = 1e-3f) {
    // This leans on DeltaAngle, so a fault there would also blur the Euler results. Components are
    // compared one by one: (120, 0, 0) and (60, 180, 180) are the same rotation but count as
    // different here.
    for (int i = 0; i < 3; ++i)
        if (std::abs(DeltaAngle(actual[i], expected[i])) > tolerance)
            return testing::AssertionFailure()
                   << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x << ", "
                   << expected.y << ", " << expected.z << ")";
    return testing::AssertionSuccess();
}

// Agreement on three perpendicular axes fixes the whole rotation. The first axis that lands more
// than 1e-4 apart ends the check.
testing::AssertionResult SameRotation(quat actual, quat expected) {
    // Compare what they do to the axes: q and -q are the same rotation.
    for (vec3 axis : {kForward, kUp, kRight})
        if (glm::length(actual * axis - expected * axis) > 1e-4f)
            return testing::AssertionFailure()
                   << "the rotations turn (" << axis.x << ", " << axis.y << ", " << axis.z << ") differently";
    return testing::AssertionSuccess();
}

// ---------------------------------------------------------------- Euler angles

struct EulerCase {
    const char* name;
    // Degrees about x, y and z; values may be negative or beyond a full turn.
    vec3 given;
    vec3 readBack;  // EulerAngles(Euler(given)), each in [0, 360)
};
void PrintTo(const EulerCase& c, std::ostream* os) { *os << c.name; }

class MathEuler : public testing::TestWithParam<EulerCase> {};

TEST_P(MathEuler, ReadsBackTheSameRotation) {
    const EulerCase& c = GetParam();
    quat q = Euler(c.given);
    vec3 back = EulerAngles(q);
    EXPECT_TRUE(SameAngles(back, c.readBack));
    EXPECT_TRUE(SameRotation(Euler(back), q));
    // The range needs its own check, because SameAngles works around the circle and would accept
    // -30 for 330 or 360 for 0.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(back[i], 0.0f);
        EXPECT_LT(back[i], 360.0f);
    }
}

// BeyondDown tips 120 past straight down, so the same rotation reads back as pitch 60 with yaw and
// roll both turned by 180. Straight down only yaw minus roll counts, 50 - 20 = 30; straight up it
// is the sum, 50 + 20 = 70.
INSTANTIATE_TEST_SUITE_P(
    MathConventions, MathEuler,
    testing::Values(
        EulerCase{"Identity", {0, 0, 0}, {0, 0, 0}}, EulerCase{"AllThree", {30, 45, 60}, {30, 45, 60}},
        EulerCase{"Negative", {-30, -45, -60}, {330, 315, 300}}, EulerCase{"FullTurns", {0, 370, -720}, {0, 10, 0}},
        EulerCase{"NearlyDown", {89, 10, 20}, {89, 10, 20}}, EulerCase{"NearlyUp", {-89, 200, 300}, {271, 200, 300}},
        EulerCase{"BeyondDown", {120, 0, 0}, {60, 180, 180}}, EulerCase{"StraightDown", {90, 30, 0}, {90, 30, 0}},
        EulerCase{"StraightUp", {-90, 30, 0}, {270, 30, 0}},
        // Straight down or up, yaw and roll turn about the same axis: all of it goes to yaw.
        EulerCase{"StraightDownRolled", {90, 50, 20}, {90, 30, 0}},
        EulerCase{"StraightUpRolled", {-90, 50, 20}, {270, 70, 0}}),
    [](const testing::TestParamInfo<EulerCase>& info) { return std::string(info.param.name); });

TEST(MathConventions, EulerAppliesZThenXThenY) {
    // In a quaternion product the right-hand factor acts first, so the product below turns about
    // forward, then right, then up.
    quat q = Euler(30, 40, 50);
    quat composed =
        glm::angleAxis(Radians(40), kUp) * glm::angleAxis(Radians(30), kRight) * glm::angleAxis(Radians(50), kForward);
    EXPECT_TRUE(SameRotation(q, composed));
    EXPECT_TRUE(Near(Euler(0, 90, 0) * kForward, {1, 0, 0})) << "yaw turns forward to the right";
    EXPECT_TRUE(Near(Euler(90, 0, 0) * kForward, {0, -1, 0})) << "positive pitch looks down";
    EXPECT_TRUE(Near(Euler(0, 0, 90) * kRight, {0, 1, 0}));
    // Both arguments are 0.5, giving 45 degrees. With x as the first argument the angle counts
    // from forward towards right, the same sense as yaw.
    EXPECT_NEAR(Degrees(std::atan2(0.5f, 0.5f)), EulerAngles(Euler(0, 45, 0)).y, 1e-3) << "atan2(x, z) is a heading";
}

// ---------------------------------------------------------------- look rotations

struct LookCase {
    const char* name;
    // Neither has to be unit length, but forward must not be zero in this table, since the test
    // normalizes it.
    vec3 forward, up;
    vec3 expectedUp;  // where the rotation's own up ends
};
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class MathLook : public testing::TestWithParam<LookCase> {};

TEST_P(MathLook, PointsForwardAndLeansUp) {
    const LookCase& c = GetParam();
    quat q = LookRotation(c.forward, c.up);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    EXPECT_TRUE(Near(q * kForward, glm::normalize(c.forward)));
    EXPECT_TRUE(Near(q * kUp, c.expectedUp));
    // Up cross forward is right for the unturned axes: (0, 1, 0) x (0, 0, 1) = (1, 0, 0). A
    // rotation has to keep that relation.
    EXPECT_TRUE(Near(glm::cross(q * kUp, q * kForward), q * kRight)) << "stays a rotation of the engine's axes";
}

// The expected up is the given up without its part along forward, normalized. For UpAndAhead, (0,
// 1, 0) loses (0, 0.5, 0.5), leaving (0, 0.5, -0.5), which has the direction (0, 0.707, -0.707).
INSTANTIATE_TEST_SUITE_P(MathConventions, MathLook,
                         testing::Values(LookCase{"Ahead", {0, 0, 3}, kUp, {0, 1, 0}},
                                         LookCase{"Right", {2, 0, 0}, kUp, {0, 1, 0}},
                                         LookCase{"Behind", {0, 0, -1}, kUp, {0, 1, 0}},
                                         LookCase{"UpAndAhead", {0, 1, 1}, kUp, {0, 0.70710678f, -0.70710678f}},
                                         LookCase{"DownWithTopAhead", {0, -1, 0}, {0, 0, 1}, {0, 0, 1}},
                                         LookCase{"SidewaysUp", {0, 0, 1}, {1, 0, 0}, {1, 0, 0}},
                                         LookCase{"UpNotPerpendicular", {1, 0, 0}, {0.5f, 2, 0}, {0, 1, 0}}),
                         [](const testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

TEST(MathConventions, LookRotationWithoutAUsefulUpStillLooksForward) {
    EXPECT_TRUE(SameRotation(LookRotation({0, 0, 0}), kIdentity)) << "no direction gives the identity";
    for (vec3 f : {vec3{0, 1, 0}, vec3{0, -1, 0}, vec3{0, 0, 1}}) {
        quat q = LookRotation(f, f);  // up along forward
        EXPECT_TRUE(Near(q * kForward, f));
        // Any up at a right angle to forward will do here; which one is chosen is left open.
        EXPECT_NEAR(glm::dot(q * kUp, f), 0.0f, 1e-5f);
    }
    EXPECT_TRUE(SameRotation(LookRotation({0, 0, 1}), kIdentity));
    EXPECT_TRUE(SameRotation(LookRotation({1, 0, 0}), Euler(0, 90, 0)));
    // Pitch 90 carries forward to (0, -1, 0) and up to (0, 0, 1), exactly the two directions asked
    // for.
    EXPECT_TRUE(SameRotation(LookRotation({0, -1, 0}, {0, 0, 1}), Euler(90, 0, 0)));
}

// ---------------------------------------------------------------- angles and interpolation

struct AngleCase {
    float current, target, delta;
};
void PrintTo(const AngleCase& c, std::ostream* os) { *os << c.current << " -> " << c.target; }

class MathDeltaAngle : public testing::TestWithParam<AngleCase> {};

TEST_P(MathDeltaAngle, IsTheShortestSignedTurn) {
    const AngleCase& c = GetParam();
    EXPECT_NEAR(DeltaAngle(c.current, c.target), c.delta, 1e-4f);
}

// Whole turns drop out: from 720.5 to -0.5 is -721, and adding two turns leaves -1. An exact half
// turn counts as +180, while 181 is shorter the other way, -179.
INSTANTIATE_TEST_SUITE_P(MathAngles, MathDeltaAngle,
                         testing::Values(AngleCase{0, 90, 90}, AngleCase{90, 0, -90}, AngleCase{350, 10, 20},
                                         AngleCase{10, 350, -20}, AngleCase{0, 180, 180}, AngleCase{0, 181, -179},
                                         AngleCase{1080, 90, 90}, AngleCase{-30, 30, 60}, AngleCase{-190, 170, 0},
                                         AngleCase{720.5f, -0.5f, -1}));

TEST(MathAngles, RepeatWrapsIntoTheRange) {
    EXPECT_FLOAT_EQ(Repeat(370, 360), 10);
    // std::fmod would keep the sign and give -10; Repeat has to land in [0, 360).
    EXPECT_FLOAT_EQ(Repeat(-10, 360), 350);
    EXPECT_FLOAT_EQ(Repeat(720, 360), 0);
    EXPECT_FLOAT_EQ(Repeat(-720, 360), 0);
    EXPECT_FLOAT_EQ(Repeat(2.75f, 1), 0.75f);
    // Floats near 360 lie about 3e-5 apart, so -1e-7 + 360 rounds to 360 itself. The result must
    // stay below the upper end even then.
    for (float t : {-1e-7f, -1e-5f, 359.99999f, -360.00001f}) {
        float r = Repeat(t, 360);
        EXPECT_GE(r, 0.0f) << t;
        EXPECT_LT(r, 360.0f) << t;
    }
    // The value rises to 2 and falls back over a cycle of 4: 3 gives 4 - 3 = 1, 5.5 is 1.5 into
    // the next cycle, and -1 wraps to 3, which gives 1.
    EXPECT_FLOAT_EQ(PingPong(3, 2), 1);
    EXPECT_FLOAT_EQ(PingPong(4, 2), 0);
    EXPECT_FLOAT_EQ(PingPong(5.5f, 2), 1.5f);
    EXPECT_FLOAT_EQ(PingPong(-1, 2), 1);
}

TEST(MathAngles, LerpAngleAndMoveTowardsAngleTakeTheShortWay) {
    // The result is not wrapped: 350 plus half of the 20 degree turn is 360, not 0.
    EXPECT_NEAR(LerpAngle(350, 10, 0.5f), 360, 1e-4f);
    EXPECT_NEAR(LerpAngle(10, 350, 0.25f), 5, 1e-4f);
    EXPECT_NEAR(LerpAngle(10, 350, 2), 350 - 360, 1e-4f) << "clamped";
    EXPECT_NEAR(MoveTowardsAngle(350, 10, 5), 355, 1e-4f);
    EXPECT_NEAR(MoveTowardsAngle(10, 350, 5), 5, 1e-4f);
    // The remaining turn of 20 fits in the step of 30, so the result is 10 and not 370.
    EXPECT_NEAR(MoveTowardsAngle(350, 10, 30), 10, 1e-4f) << "arrives on the target's own value";
    EXPECT_NEAR(MoveTowardsAngle(0, 180, 90), 90, 1e-4f);
}

TEST(MathInterpolation, LerpsClampUnlessToldNot) {
    EXPECT_FLOAT_EQ(Lerp(0, 10, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(Lerp(0, 10, 1.5f), 10);
    EXPECT_FLOAT_EQ(Lerp(0, 10, -1), 0);
    EXPECT_FLOAT_EQ(LerpUnclamped(0, 10, 1.5f), 15);
    EXPECT_TRUE(Near(Lerp(vec3{0, 0, 0}, vec3{2, 4, 6}, 2), {2, 4, 6}));
    EXPECT_FLOAT_EQ(InverseLerp(10, 20, 15), 0.5f);
    EXPECT_FLOAT_EQ(InverseLerp(20, 10, 15), 0.5f);
    EXPECT_FLOAT_EQ(InverseLerp(10, 20, 30), 1);
    // An empty range must give 0, where a plain division would be 0 / 0.
    EXPECT_FLOAT_EQ(InverseLerp(5, 5, 5), 0);
    EXPECT_TRUE(SameRotation(Slerp(kIdentity, Euler(0, 90, 0), 0.5f), Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Slerp(kIdentity, Euler(0, 90, 0), 3), Euler(0, 90, 0)));
}

TEST(MathInterpolation, MoveTowardsStopsOnTheTarget) {
    EXPECT_FLOAT_EQ(MoveTowards(0, 10, 3), 3);
    EXPECT_FLOAT_EQ(MoveTowards(10, 0, 3), 7);
    EXPECT_FLOAT_EQ(MoveTowards(0, 10, 20), 10);
    // The distance is 5, so a step of 2 covers two fifths of (3, 4, 0).
    EXPECT_TRUE(Near(MoveTowards(vec3{0, 0, 0}, vec3{3, 4, 0}, 2), {1.2f, 1.6f, 0}));
    EXPECT_TRUE(Near(MoveTowards(vec3{0, 0, 0}, vec3{3, 4, 0}, 10), {3, 4, 0}));
    // Start and target coincide, so there is no direction to normalize.
    EXPECT_TRUE(Near(MoveTowards(vec3{1, 1, 1}, vec3{1, 1, 1}, 0), {1, 1, 1}));
}

// ---------------------------------------------------------------- smooth damping

struct DampCase {
    const char* name;
    float from, to, smoothTime, maxSpeed;
};
void PrintTo(const DampCase& c, std::ostream* os) { *os << c.name; }

class MathSmoothDamp : public testing::TestWithParam<DampCase> {};

TEST_P(MathSmoothDamp, ApproachesWithoutOvershootAndSettles) {
    const DampCase& c = GetParam();
    const float dt = 0.02f;
    float x = c.from, velocity = 0;
    float direction = c.to > c.from ? 1.0f : -1.0f;
    // Allows eight smoothing times plus the travel time at full speed. SpeedLimited gets (4 + 100
    // / 20) / 0.02, about 450 steps; an infinite speed adds nothing, and a zero smoothing time
    // falls back to 10 steps.
    int steps = std::max(10, int(std::ceil((8 * c.smoothTime + std::abs(c.to - c.from) / c.maxSpeed) / dt)));
    for (int i = 0; i < steps; ++i) {
        float next = SmoothDamp(x, c.to, velocity, c.smoothTime, dt, c.maxSpeed);
        // Multiplying by direction lets one inequality serve both rising and falling cases.
        ASSERT_GE((next - x) * direction, 0.0f) << "moved away from the target at step " << i;
        ASSERT_LE((next - c.to) * direction, 0.0f) << "overshot at step " << i;
        ASSERT_LE(std::abs(next - x), c.maxSpeed * dt * 1.001f + 1e-6f) << "faster than the limit at step " << i;
        x = next;
    }
    EXPECT_NEAR(x, c.to, 1e-2f * std::max(1.0f, std::abs(c.to - c.from)));
    float still = SmoothDamp(x, c.to, velocity, c.smoothTime, 0, c.maxSpeed);
    EXPECT_FLOAT_EQ(still, x) << "no time, no movement";
}

INSTANTIATE_TEST_SUITE_P(MathInterpolation, MathSmoothDamp,
                         testing::Values(DampCase{"Up", 0, 10, 0.3f, INFINITY}, DampCase{"Down", 5, -5, 0.1f, INFINITY},
                                         DampCase{"SpeedLimited", 0, 100, 0.5f, 20},
                                         DampCase{"TinySmoothTime", 0, 1, 0, INFINITY}),
                         [](const testing::TestParamInfo<DampCase>& info) { return std::string(info.param.name); });

TEST(MathInterpolation, SmoothDampAngleGoesTheShortWayRound) {
    float angle = 350, velocity = 0;
    float first = SmoothDampAngle(angle, 10, velocity, 0.2f, 0.02f);
    EXPECT_GT(first, 350) << "turns up through 360, not down through 180";
    angle = first;
    for (int i = 0; i < 200; ++i) angle = SmoothDampAngle(angle, 10, velocity, 0.2f, 0.02f);
    // The angle settles near 370 because it is not wrapped on the way, so Repeat brings it back to
    // 10.
    EXPECT_NEAR(Repeat(angle, 360), 10, 1e-2f);
}

}  // namespace
}  // namespace kw
