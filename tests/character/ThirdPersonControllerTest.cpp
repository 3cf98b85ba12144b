// The movement controller in a small level: jumping and its timeouts, gravity, speeds reached
// with acceleration, camera-relative headings and smoothed turning, the ground check, the camera
// orbit and its pitch clamp, the footstep loop, animator parameters, the capstan hold, and what a
// character template missing its parts gets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "platform/CameraBrain.h"
#include "tests/character/ThirdPersonControllerScene.h"

namespace kw {
namespace {

using test::kFrame;
using test::PlayerScene;

// The shortest signed difference between two yaws, for comparing angles in any range.
float YawGap(float a, float b) { return std::abs(DeltaAngle(a, b)); }

// ---- jumping

struct JumpCase {
    const char* name;
    float jumpHeight, gravity;
    float launchSpeed;  // sqrt(height x -2 x gravity)
    int fps;
};
// GoogleTest finds PrintTo through argument-dependent lookup, so a failing case is shown by its
// name instead of a dump of its bytes. The other case structs do the same.
void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.name; }

class ThirdPersonJump : public testing::TestWithParam<JumpCase> {};

// A held request takes off once, and the feet rise by the jump height whatever the frame rate.
TEST_P(ThirdPersonJump, OneTakeOffRisesByTheJumpHeightAtAnyFrameRate) {
    const JumpCase& c = GetParam();
    const float dt = 1.0f / float(c.fps);
    PlayerScene s;
    s.controller.JumpHeight = c.jumpHeight;
    s.controller.Gravity = c.gravity;
    // One second covers both the first contact with the floor and the 0.5 s jump countdown.
    // Without it the request below would stay pending and the next frame would show no launch
    // speed.
    s.RunFor(1, float(c.fps));  // settled, and past the jump timeout
    ASSERT_TRUE(s.controller.Grounded);
    const float restY = s.feet().y;

    s.inputs.JumpInput(true);  // held until the landing
    // Runs a single frame of the case's own length. At 30 fps with the defaults the speed becomes
    // 6 - 15 / 30 = 5.5, and at 120 fps 6 - 15 / 120 = 5.875.
    s.loop.RunFrame(dt);
    // The launch speed, then one frame of gravity.
    EXPECT_NEAR(s.controller._verticalVelocity, c.launchSpeed + c.gravity * dt, 1e-4f);
    EXPECT_FALSE(s.controller.Grounded) << "rising from the take-off is not standing";

    int takeOffs = 1;
    float apex = s.feet().y, previous = s.controller._verticalVelocity;
    bool landed = false;
    // Four seconds of frames bound the loop, so a jump that never lands fails the assertion below
    // instead of hanging the test.
    for (int frame = 0; frame < 4 * c.fps && !landed; ++frame) {
        s.loop.RunFrame(dt);
        const float v = s.controller._verticalVelocity;
        // Gravity can only lower the speed during a flight, so an upward speed larger than the one
        // a frame earlier means the launch speed was given again. The small margin absorbs
        // rounding.
        if (v > 0 && v > previous + 1e-4f) ++takeOffs;
        previous = v;
        apex = std::max(apex, s.feet().y);
        // Landing needs a downward speed as well as ground contact, so a frame near the floor on
        // the way up cannot end the loop early.
        landed = s.controller.Grounded && v < 0;
    }
    ASSERT_TRUE(landed);
    EXPECT_EQ(takeOffs, 1) << "the take-off speed is given once per jump";
    // The tolerance is 2 percent of the jump height, 0.024 for a height of 1.2. It leaves room for
    // the discrete steps, which sample the arc rather than follow it exactly.
    EXPECT_NEAR(apex - restY, c.jumpHeight, 0.02f * c.jumpHeight);
    EXPECT_FALSE(s.inputs.jump) << "the held request was dropped in the air";
    // Another second on the ground outlasts the jump countdown, so a request that had survived the
    // flight would have launched again by now.
    s.RunFor(1, float(c.fps));
    EXPECT_NEAR(s.feet().y, restY, 1e-3f) << "no second jump from the held request";
}

// Launch speeds follow from the height and gravity: sqrt(1.2 x 2 x 15) = 6, sqrt(2 x 2 x 20) =
// sqrt(80) and sqrt(0.5 x 2 x 9.81) = sqrt(9.81). Each setting is repeated at different frame
// rates with the same expected speed.
INSTANTIATE_TEST_SUITE_P(Heights, ThirdPersonJump,
                         testing::Values(JumpCase{"Defaults30fps", 1.2f, -15.0f, 6.0f, 30},
                                         JumpCase{"Defaults50fps", 1.2f, -15.0f, 6.0f, 50},
                                         JumpCase{"Defaults60fps", 1.2f, -15.0f, 6.0f, 60},
                                         JumpCase{"Defaults120fps", 1.2f, -15.0f, 6.0f, 120},
                                         JumpCase{"High30fps", 2.0f, -20.0f, std::sqrt(80.0f), 30},
                                         JumpCase{"High120fps", 2.0f, -20.0f, std::sqrt(80.0f), 120},
                                         JumpCase{"EarthLow30fps", 0.5f, -9.81f, std::sqrt(9.81f), 30},
                                         JumpCase{"EarthLow120fps", 0.5f, -9.81f, std::sqrt(9.81f), 120}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThirdPersonJumpTimeout, RequestOnTheGroundWaitsForTheCountdownThenFires) {
    PlayerScene s;
    s.inputs.JumpInput(true);  // held from the first frame: the countdown starts at 0.5 s
    int launchFrame = -1;
    // The loop stops at the first upward speed. If no launch comes within 60 frames, launchFrame
    // stays -1 and fails the lower bound below.
    for (int frame = 1; frame <= 60 && launchFrame < 0; ++frame) {
        s.Frames(1);
        if (s.controller._verticalVelocity > 0) launchFrame = frame;
    }
    // 0.5 s of 0.02 s frames: the countdown reads 0 (give or take rounding) before frame 26 or 27.
    EXPECT_GE(launchFrame, 26);
    EXPECT_LE(launchFrame, 27);
}

TEST(ThirdPersonJumpTimeout, RequestInTheAirIsDroppedAndDoesNotFireOnLanding) {
    // Starting 1.5 above the floor leaves three frames of fall without landing. The first of them
    // still counts as grounded, because Grounded is true by default.
    PlayerScene s(vec3(0, 1.5f, 0));
    s.Frames(3);  // falling
    ASSERT_FALSE(s.controller.Grounded);
    s.inputs.JumpInput(true);
    s.Frames(1);
    EXPECT_FALSE(s.inputs.jump);
    ASSERT_GT(s.SettleOnGround(), 0);
    // 40 frames are 0.8 s, longer than the 0.5 s countdown. A request that had only been delayed,
    // not dropped, would have launched within this time.
    s.Frames(40);
    EXPECT_LE(s.controller._verticalVelocity, 0.0f);
    EXPECT_LT(s.feet().y, 0.2f);
}

TEST(ThirdPersonJumpTimeout, JumpCountdownReloadsInTheAirAndRunsOnlyOnTheGround) {
    PlayerScene s(vec3(0, 3, 0));
    s.Frames(5);
    ASSERT_FALSE(s.controller.Grounded);
    // Airborne frames put the countdown back to its full value, so the wait after a landing does
    // not depend on how long the flight was.
    EXPECT_FLOAT_EQ(s.controller._jumpTimeoutDelta, s.controller.JumpTimeout);
    ASSERT_GT(s.SettleOnGround(), 0);
    // After landing, a request less than 0.5 s later stays pending and fires once the countdown
    // has run out.
    s.Frames(5);
    s.inputs.JumpInput(true);
    // Counts from the landing, including the five frames already run. 0.5 s is 25 frames of 0.02
    // s, and the upper bound of 28 leaves slack for rounding and for the landing frame itself.
    int groundedFrames = 5, launched = -1;
    for (int i = 0; i < 60 && launched < 0; ++i) {
        s.Frames(1);
        ++groundedFrames;
        if (s.controller._verticalVelocity > 0) launched = groundedFrames;
    }
    EXPECT_GE(launched, 25);
    EXPECT_LE(launched, 28);
}

TEST(ThirdPersonFallTimeout, FreeFallRisesOnTheNinthFrameInTheAir) {
    PlayerScene s(vec3(0, 20, 0));
    Animator& animator = s.AddAnimator();
    // The default Grounded is true, so the first frame still counts as ground; the check then
    // finds none.
    s.Frames(1);
    ASSERT_FALSE(s.controller.Grounded);
    // After eight air frames the countdown stands at 0.15 - 8 x 0.02 = -0.01. The ninth is the
    // first to find it negative, so the flag must be false for frames 1 to 8.
    for (int airFrame = 1; airFrame <= 9; ++airFrame) {
        s.Frames(1);
        // 0.15 s counts down by 0.02 while it is not negative; the frame after it went negative raises the flag.
        EXPECT_EQ(animator.GetBool("FreeFall"), airFrame == 9) << "air frame " << airFrame;
        if (airFrame == 9) break;
    }
    EXPECT_TRUE(animator.GetBool("FreeFall"));
    s.Frames(1);
    EXPECT_TRUE(animator.GetBool("FreeFall"));
    EXPECT_FLOAT_EQ(s.controller._jumpTimeoutDelta, s.controller.JumpTimeout);
}

// ---- gravity

TEST(ThirdPersonGravity, FallingSpeedIsNotCapped) {
    PlayerScene s(vec3(0, 500, 0));
    s.Frames(1);  // still grounded by default, at rest
    // The speed starts at 0, and the reset that presses a grounded character down applies only
    // below 0. What remains is one frame of gravity, -15 x 0.02 = -0.3.
    const float afterFirst = s.controller._verticalVelocity;
    EXPECT_NEAR(afterFirst, -15.0f * kFrame, 1e-5f) << "0 is not below 0: no press to the ground";
    s.Frames(250);  // 5 s of free fall
    // 250 further frames add -75, giving about -75.3. The start height of 500 keeps the character
    // clear of the floor, as 5 s at this gravity cover less than 190.
    EXPECT_NEAR(s.controller._verticalVelocity, afterFirst - 15.0f * kFrame * 250, 1e-2f);
    EXPECT_LT(s.controller._verticalVelocity, -53.0f);
}

TEST(ThirdPersonGravity, NoGravityAtOrAboveTheTerminalVelocity) {
    PlayerScene s(vec3(0, 100, 0));
    s.Frames(2);
    ASSERT_FALSE(s.controller.Grounded);
    // The limit is compared with the signed speed, so it matters only for upward motion. At 53
    // gravity is skipped for the frame; at 52.9 it is applied and gives 52.6.
    s.controller._verticalVelocity = 53.0f;
    s.Frames(1);
    EXPECT_FLOAT_EQ(s.controller._verticalVelocity, 53.0f);
    s.controller._verticalVelocity = 52.9f;
    s.Frames(1);
    EXPECT_NEAR(s.controller._verticalVelocity, 52.9f - 15.0f * kFrame, 1e-4f);
}

TEST(ThirdPersonGravity, OnTheGroundTheDownwardSpeedIsHeldAtMinusTwo) {
    PlayerScene s;
    ASSERT_GT(s.SettleOnGround(), 0);
    s.Frames(10);
    // The grounded reset to -2 comes before the frame's gravity, so the value seen after a frame
    // is -2 - 0.3 = -2.3, and it does not build up over the ten frames.
    EXPECT_NEAR(s.controller._verticalVelocity, -2.0f - 15.0f * kFrame, 1e-5f);
    const vec3 rest = s.feet();
    s.Frames(5);
    EXPECT_NEAR(s.feet().y, rest.y, 1e-4f) << "pressed to the floor, not sinking";
    // The ground check sphere is centred 0.14 above the feet and is recomputed from the current
    // position.
    EXPECT_NEAR(s.controller.spherePosition.y, rest.y + 0.14f, 1e-4f);
}

// ---- speed

struct SpeedCase {
    const char* name;
    vec2 move;
    bool sprint, analog;
    float settled;     // the speed it settles at
    // One 0.02 s frame covers a fifth of the way from rest to the target: 2 x 0.2 = 0.4 and 5.335
    // x 0.2 = 1.067.
    float firstFrame;  // _speed after one frame from rest: the interpolation from 0
};
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class ThirdPersonSpeed : public testing::TestWithParam<SpeedCase> {};

TEST_P(ThirdPersonSpeed, ReachesItsSpeedWithAcceleration) {
    const SpeedCase& c = GetParam();
    PlayerScene s;
    // The character is put on the ground before the stick moves, so the first measured frame
    // starts from a horizontal speed of 0.
    ASSERT_GT(s.SettleOnGround(), 0);
    s.inputs.analogMovement = c.analog;
    s.inputs.SprintInput(c.sprint);
    s.inputs.MoveInput(c.move);
    s.Frames(1);
    EXPECT_NEAR(s.controller._speed, c.firstFrame, 1e-4f);
    float previous = s.controller._speed;
    for (int i = 0; i < 20; ++i) {
        s.Frames(1);
        // The speed must not drop while accelerating. The allowance of one thousandth matches the
        // step to which interpolated speeds are rounded.
        EXPECT_GE(s.controller._speed, previous - 1e-3f) << "frame " << i;
        previous = s.controller._speed;
    }
    s.Frames(30);
    EXPECT_NEAR(s.controller._speed, c.settled, 0.01f);
    // Checks the capsule's measured velocity too, so the speed the controller stores is also the
    // speed at which the character really moves.
    EXPECT_NEAR(s.horizontalSpeed(), c.settled, 0.02f);
    // Quantised to thousandths whenever it interpolates.
    EXPECT_FLOAT_EQ(std::nearbyint(s.controller._speed * 1000) / 1000, s.controller._speed);
}

// Without analog movement any deflection means full speed, so a stick of length about 0.054 still
// reaches 2. With it the length scales the target: 0.5 x 2 = 1, while (0.6, 0.8) has length 1 and
// keeps the full 5.335.
INSTANTIATE_TEST_SUITE_P(Inputs, ThirdPersonSpeed,
                         testing::Values(SpeedCase{"Walk", {0, 1}, false, false, 2.0f, 0.4f},
                                         SpeedCase{"Sprint", {0, 1}, true, false, 5.335f, 1.067f},
                                         SpeedCase{"SmallStickFullSpeed", {0.05f, 0.02f}, false, false, 2.0f, 0.4f},
                                         SpeedCase{"AnalogHalf", {0, 0.5f}, false, true, 1.0f, 0.2f},
                                         SpeedCase{"AnalogSprintDiagonal", {0.6f, 0.8f}, true, true, 5.335f, 1.067f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThirdPersonSpeed, SettlesExactlyOnTheTargetWithinATenth) {
    PlayerScene s;
    ASSERT_GT(s.SettleOnGround(), 0);
    s.inputs.MoveInput(vec2(0, 1));
    s.Frames(60);
    // Exact equality is intended. Within 0.1 of the target the speed is assigned rather than
    // interpolated, while the animation blend only approaches its target and needs a tolerance.
    EXPECT_EQ(s.controller._speed, 2.0f);
    EXPECT_EQ(s.controller.targetSpeed, 2.0f);
    EXPECT_NEAR(s.controller._animationBlend, 2.0f, 1e-3f);
}

TEST(ThirdPersonSpeed, ReleasingTheStickCoastsAlongTheLastHeadingToAnExactStop) {
    PlayerScene s;
    ASSERT_GT(s.SettleOnGround(), 0);
    s.inputs.MoveInput(vec2(1, 0));  // camera at yaw 0: heading 90, +x
    s.Frames(60);
    const float heading = s.controller._targetRotation;
    const float facing = s.yaw();
    s.inputs.MoveInput(vec2(0, 0));
    vec3 before = s.feet();
    s.Frames(1);
    EXPECT_EQ(s.controller.targetSpeed, 0.0f);
    EXPECT_GT(s.controller._speed, 0.0f);
    EXPECT_GT(s.feet().x, before.x) << "still moving along +x";
    EXPECT_NEAR(s.feet().z, before.z, 1e-4f);
    int frames = 1;
    // The speed reaches exactly 0 because it too is assigned once it is close to the target;
    // interpolation alone would only come nearer. The 200-frame bound keeps a regression from
    // looping forever.
    while (s.controller._speed > 0 && frames < 200) {
        s.Frames(1);
        ++frames;
    }
    EXPECT_EQ(s.controller._speed, 0.0f);
    EXPECT_GT(frames, 5) << "decays over several frames";
    // With no stick input neither the heading nor the facing is recomputed. Deriving a heading
    // from a zero vector would swing the coasting character round to the camera's yaw.
    EXPECT_FLOAT_EQ(s.controller._targetRotation, heading);
    EXPECT_NEAR(YawGap(s.yaw(), facing), 0.0f, 1e-3f);
    // The blend decays toward 0 without snapping.
    EXPECT_GT(s.controller._animationBlend, 0.0f);
    EXPECT_LT(s.controller._animationBlend, 0.3f);
}

// ---- heading and turning

struct HeadingCase {
    const char* name;
    float cameraYaw;
    vec2 move;
    float heading;  // world yaw the character walks along
};
void PrintTo(const HeadingCase& c, std::ostream* os) { *os << c.name; }

class ThirdPersonHeading : public testing::TestWithParam<HeadingCase> {};

TEST_P(ThirdPersonHeading, WalksAlongTheCameraRelativeHeadingAndTurnsTowardIt) {
    const HeadingCase& c = GetParam();
    PlayerScene s;
    s.cameraObject.transform().SetRotation(Euler(20, c.cameraYaw, 0));  // pitch does not matter
    ASSERT_GT(s.SettleOnGround(), 0);
    s.inputs.MoveInput(c.move);
    vec3 before = s.feet();
    s.Frames(1);
    // The walk goes along the heading at once.
    EXPECT_NEAR(YawGap(s.controller._targetRotation, c.heading), 0.0f, 1e-3f);
    vec3 step = s.feet() - before;
    // Settling and gravity can change the height, so only the ground-plane part of the step is
    // used. atan2(x, z) then gives the yaw directly, with 0 along +z and 90 along +x.
    step.y = 0;
    ASSERT_GT(glm::length(step), 1e-4f);
    EXPECT_NEAR(YawGap(Degrees(std::atan2(step.x, step.z)), c.heading), 0.0f, 0.1f);
    // The facing turns smoothly: not there after one frame, there after a second.
    if (YawGap(0, c.heading) > 10) {
        // Guarded by the size of the turn: a case with heading 0 starts out facing the right way
        // and has no gap left to measure.
        EXPECT_GT(YawGap(s.yaw(), c.heading), 5.0f);
    }
    s.Frames(50);
    EXPECT_NEAR(YawGap(s.yaw(), c.heading), 0.0f, 0.05f);
    // Measures the walk again once the turn has finished, to show that its direction is the same
    // as in the first frame and did not depend on the facing.
    vec3 late = s.feet();
    s.Frames(1);
    vec3 d = s.feet() - late;
    EXPECT_NEAR(YawGap(Degrees(std::atan2(d.x, d.z)), c.heading), 0.0f, 0.1f);
}

// The heading is the stick's own angle plus the camera yaw: back is 180 + 90 = 270, left is -90 +
// 180 = 90, and the diagonal is 45 - 135 = -90. YawGap makes the 360-degree range irrelevant.
INSTANTIATE_TEST_SUITE_P(Cameras, ThirdPersonHeading,
                         testing::Values(HeadingCase{"ForwardUnturned", 0, {0, 1}, 0},
                                         HeadingCase{"RightUnturned", 0, {1, 0}, 90},
                                         HeadingCase{"ForwardCameraRight", 90, {0, 1}, 90},
                                         HeadingCase{"BackCameraRight", 90, {0, -1}, 270},
                                         HeadingCase{"LeftCameraBehind", 180, {-1, 0}, 90},
                                         HeadingCase{"DiagonalCameraTurned", -135, {1, 1}, -90}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThirdPersonTurning, FirstFrameOfTheCriticallyDampedTurn) {
    PlayerScene s;
    ASSERT_GT(s.SettleOnGround(), 0);
    s.inputs.MoveInput(vec2(1, 0));  // heading 90 from facing 0
    s.Frames(1);
    // T = 0.12, dt = 0.02: w = 16.667, e = 1 / (1 + x + 0.48 x^2 + 0.235 x^3) with x = 1/3;
    // result = 90 + (-90 - 30) e = 4.0014 degrees, velocity = 500 e.
    EXPECT_NEAR(s.controller.rotation, 4.0014f, 2e-3f);
    // The intermediate term is 16.667 x -90 x 0.02 = -30, so the new velocity is 16.667 x 30 x e =
    // 500 e, about 358.33 degrees per second. It carries over into the next frame's smoothing.
    EXPECT_NEAR(s.controller._rotationVelocity, 358.33f, 0.05f);
    EXPECT_NEAR(s.yaw(), 4.0014f, 2e-3f);
}

TEST(ThirdPersonTurning, TakesTheShorterArc) {
    PlayerScene s(vec3(0), 10);
    ASSERT_GT(s.SettleOnGround(), 0);
    s.cameraObject.transform().SetRotation(Euler(0, 350, 0));
    s.inputs.MoveInput(vec2(0, 1));  // heading 350: 20 degrees to the left
    s.Frames(1);
    // From 10 to 350 the short way is -20 degrees and the long way +340. After one frame the
    // change must be negative but not yet complete, which rules out both the long arc and a snap.
    EXPECT_LT(DeltaAngle(10, s.yaw()), 0.0f);
    EXPECT_GT(DeltaAngle(10, s.yaw()), -20.0f);
    s.Frames(50);
    EXPECT_NEAR(YawGap(s.yaw(), 350), 0.0f, 0.05f);
}

TEST(ThirdPersonTurning, LevelEndHeadingsAreRelativeToTheStoredYaw) {
    PlayerScene s;
    ASSERT_GT(s.SettleOnGround(), 0);
    s.cameraObject.transform().SetRotation(Euler(0, 45, 0));
    s.controller.IsMenu = true;
    // The stored yaw differs from the camera's 45 on purpose. Forward adds 0 to the base yaw, so a
    // heading of 200 can only have come from eulerAngleY.
    s.controller.eulerAngleY = 200;
    s.inputs.MoveInput(vec2(0, 1));
    s.Frames(1);
    EXPECT_NEAR(YawGap(s.controller._targetRotation, 200), 0.0f, 1e-3f);
}

TEST(ThirdPersonTurning, WithoutTheSceneCameraTheEnginesMainCameraIsUsed) {
    PlayerScene s;
    ASSERT_GT(s.SettleOnGround(), 0);
    s.world.Destroy(s.cameraObject);
    Object& other = s.world.CreateObject("Other Camera");
    other.SetTag("MainCamera");
    other.AddComponent<Camera>();
    other.transform().SetRotation(Euler(0, -90, 0));
    // One frame passes between swapping the cameras and pushing the stick. The push must then use
    // the replacement's yaw of -90, which is the same heading as 270.
    s.Frames(1);
    s.inputs.MoveInput(vec2(0, 1));
    s.Frames(1);
    EXPECT_NEAR(YawGap(s.controller._targetRotation, 270), 0.0f, 1e-3f);
    EXPECT_EQ(s.controller._mainCamera.Get(), &other);
}

// ---- ground check

struct GroundCase {
    const char* name;
    bool onMaskLayer;  // the floor's layer is in GroundLayers
    bool trigger;      // the floor is a trigger volume
    bool grounded;
};
void PrintTo(const GroundCase& c, std::ostream* os) { *os << c.name; }

class ThirdPersonGroundCheck : public testing::TestWithParam<GroundCase> {};

TEST_P(ThirdPersonGroundCheck, CountsSolidCollidersOnTheGroundLayersOnly) {
    const GroundCase& c = GetParam();
    PlayerScene s(vec3(0, 0.05f, 0), 0, false);
    Object& floor = s.Floor();
    // The mask holds only the bit for layer 0, so a solid floor on layer 3 must not count as
    // ground, even though the character can stand on it.
    floor.SetLayer(c.onMaskLayer ? test::kGroundLayer : 3);
    floor.GetComponent<BoxCollider>()->isTrigger = c.trigger;
    s.capsule.Teleport(vec3(0, 0.05f, 0));
    s.Frames(2);
    // The first frames use up the default Grounded value, but the character may sink through a
    // trigger floor meanwhile. Putting it back at 0.05 leaves the sphere's centre near 0.19 with
    // radius 0.28, so it overlaps the floor and only the filter decides.
    s.capsule.Teleport(vec3(0, 0.05f, 0));
    s.Frames(1);
    EXPECT_EQ(s.controller.Grounded, c.grounded);
}

INSTANTIATE_TEST_SUITE_P(Floors, ThirdPersonGroundCheck,
                         testing::Values(GroundCase{"SolidOnMask", true, false, true},
                                         GroundCase{"SolidOffMask", false, false, false},
                                         GroundCase{"TriggerOnMask", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThirdPersonGroundCheck, WalkingOffALedgeLeavesTheGround) {
    PlayerScene s(vec3(0, 2, 0), 0, false);
    s.Box("Ledge", vec3(0, 1.5f, 0), vec3(4, 1, 4));  // top at y = 2, edge at z = 2
    s.Floor(-5);
    ASSERT_GT(s.SettleOnGround(), 0);
    EXPECT_TRUE(s.controller.Grounded);
    s.inputs.MoveInput(vec2(0, 1));
    bool left = false;
    for (int i = 0; i < 200 && !left; ++i) {
        s.Frames(1);
        left = !s.controller.Grounded;
    }
    ASSERT_TRUE(left);
    // The sphere (radius 0.28, 0.14 above the feet) loses the ledge once the feet are past its edge.
    EXPECT_GT(s.feet().z, 2.0f);
    EXPECT_LT(s.feet().z, 2.5f);
    s.inputs.MoveInput(vec2(0, 0));
    // Landing on the lower floor shows that leaving the ledge was a real fall and that the check
    // finds ground again.
    ASSERT_GT(s.SettleOnGround(400), 0);
    EXPECT_NEAR(s.feet().y, -5.0f, 0.1f);
}

// ---- camera orbit

TEST(ThirdPersonClampAngle, FoldsOnceAndClamps) {
    struct Row {
        float a, min, max, expected;
    };
    // lowest() is the most negative float, whereas min() would be the smallest positive one. With
    // these bounds the clamp has no effect and the rows show the folding alone.
    const float lo = std::numeric_limits<float>::lowest(), hi = std::numeric_limits<float>::max();
    // One turn is added below -360 or removed above 360, once and before the clamp: 725 becomes
    // 365, and 400 becomes 40, which is inside the limits. Exactly 360 stays, and -350 is not
    // folded to 10 but clamped to -30.
    for (const Row& r : {Row{-370, lo, hi, -10}, Row{370, lo, hi, 10}, Row{725, lo, hi, 365}, Row{-725, lo, hi, -365},
                         Row{360, lo, hi, 360}, Row{-30.5f, -30, 70, -30}, Row{100, -30, 70, 70}, Row{400, -30, 70, 40},
                         Row{-350, -30, 70, -30}, Row{15, -30, 70, 15}})
        EXPECT_FLOAT_EQ(ThirdPersonController::ClampAngle(r.a, r.min, r.max), r.expected)
            << r.a << " in [" << r.min << ", " << r.max << "]";
}

struct LookCase {
    const char* name;
    vec2 look;
    float startPitch;
    float pitch, yawChange;  // after one 0.02 s frame
};
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class ThirdPersonOrbit : public testing::TestWithParam<LookCase> {};

TEST_P(ThirdPersonOrbit, LookTurnsTheFollowTargetWithinThePitchLimits) {
    const LookCase& c = GetParam();
    PlayerScene s(vec3(0), 30);
    s.Frames(1);
    ASSERT_FLOAT_EQ(s.controller._gimbalTargetPitch, 68.0f);
    ASSERT_NEAR(s.controller._gimbalTargetYaw, 30.0f, 1e-3f);
    // Written after the first frame, because starting up sets the pitch to 68 and would overwrite
    // it.
    s.controller._gimbalTargetPitch = c.startPitch;
    s.inputs.LookInput(c.look);
    s.Frames(1);
    EXPECT_NEAR(s.controller._gimbalTargetPitch, c.pitch, 1e-4f);
    EXPECT_NEAR(s.controller._gimbalTargetYaw, 30.0f + c.yawChange, 1e-4f);
    // The follow target's world rotation is (pitch + override, yaw, 0).
    quat expected = Euler(c.pitch, 30.0f + c.yawChange, 0);
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(s.cameraRoot.transform().rotation(), expected)), 1.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ThirdPersonOrbit,
    testing::Values(LookCase{"Still", {0, 0}, 20, 20, 0}, LookCase{"BelowThreshold", {0.07f, 0.07f}, 20, 20, 0},
                    LookCase{"AtThreshold", {0.1f, 0}, 20, 20, 0.002f}, LookCase{"YawAndPitch", {100, 50}, 20, 21, 2},
                    LookCase{"PitchToTop", {0, 1000}, 68, 70, 0}, LookCase{"PitchToBottom", {0, -5000}, 0, -30, 0},
                    LookCase{"PitchInside", {0, -500}, 0, -10, 0},
                    LookCase{"StartAboveTopIsClamped", {0, 0}, 85, 70, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThirdPersonOrbit, YawIsFoldedBackPastAFullTurnButNeverClamped) {
    PlayerScene s;
    s.Frames(1);
    s.inputs.LookInput(vec2(5000, 0));  // 100 degrees a frame
    float yaw = s.controller._gimbalTargetYaw;
    for (int i = 0; i < 5; ++i) {
        s.Frames(1);
        float expected = yaw + 100;
        // From 0 the yaw goes 100, 200, 300, then 400 folds to 40, then 140, so the five frames
        // cross the fold exactly once.
        if (expected > 360) expected -= 360;
        EXPECT_NEAR(s.controller._gimbalTargetYaw, expected, 1e-3f);
        yaw = s.controller._gimbalTargetYaw;
    }
}

TEST(ThirdPersonOrbit, LockedCameraIgnoresLookAndAngleOverrideTiltsTheTarget) {
    PlayerScene s;
    s.controller.CameraAngleOverride = 10;
    s.Frames(1);
    s.controller.LockCameraPosition = true;
    s.inputs.LookInput(vec2(500, 500));
    s.Frames(3);
    EXPECT_FLOAT_EQ(s.controller._gimbalTargetPitch, 68.0f);
    // The override is added only when the target's rotation is written: 68 + 10 = 78. The stored
    // pitch stays at 68, so the tilt does not accumulate from frame to frame.
    EXPECT_NEAR(s.cameraRoot.transform().eulerAngles().x, 78.0f, 1e-3f);
}

TEST(ThirdPersonOrbit, LevelEndShowcaseLeavesTheTargetAlone) {
    PlayerScene s;
    s.Frames(1);
    s.controller.IsMenu = true;
    const quat held = Euler(0, 123, 0);
    s.cameraRoot.transform().SetRotation(held);
    s.inputs.LookInput(vec2(500, 0));
    s.Frames(1);
    EXPECT_NEAR(std::abs(glm::dot(s.cameraRoot.transform().rotation(), held)), 1.0f, 1e-6f);
    // 500 x 0.02 = 10 degrees still reach the stored yaw, while the target keeps the rotation
    // given to it from outside.
    EXPECT_NEAR(s.controller._gimbalTargetYaw, 10.0f, 1e-3f) << "the orbit state still moves";
}

TEST(ThirdPersonOrbit, StartAlignsTheOrbitWithTheCharacter) {
    PlayerScene s(vec3(0), 135);
    // These values are set before the first frame and must be lost: starting up takes the yaw from
    // the character's facing and sets the pitch to 68.
    s.controller._gimbalTargetYaw = 180;
    s.controller._gimbalTargetPitch = 10;
    s.Frames(1);
    EXPECT_NEAR(s.controller._gimbalTargetYaw, 135.0f, 1e-3f);
    EXPECT_FLOAT_EQ(s.controller._gimbalTargetPitch, 68.0f);
    vec3 e = s.cameraRoot.transform().eulerAngles();
    EXPECT_NEAR(e.x, 68.0f, 1e-3f);
    EXPECT_NEAR(e.y, 135.0f, 1e-3f);
}

// The camera rig places the main camera after LateUpdate, so the camera shows the orbit written
// in this frame even when its brain went live before the controller.
TEST(ThirdPersonOrbit, MainCameraFollowsTheOrbitInTheSameFrame) {
    PlayerScene s;
    RegisterCameraRigTypes();
    // A cut and zero damping remove the rig's own delays, so any difference between camera and
    // target comes from the update order.
    s.cameraObject.AddComponent<CameraBrain>().blendStyle = CameraBlendStyle::Cut;
    CameraRigDriver driver(s.world);
    s.loop.renderHooks.push_back([&] { driver.Update(); });
    VirtualCamera& rig = s.world.CreateObject("Rig").AddComponent<VirtualCamera>();
    rig.follow = &s.cameraRoot.transform();
    rig.damping = vec3(0);
    s.Frames(2);
    s.inputs.LookInput(vec2(1000, 0));  // 20 degrees of yaw a frame
    for (int i = 0; i < 3; ++i) {
        s.Frames(1);
        // The target turns 20 degrees in each frame, so a camera one frame behind would be off by
        // 20, far outside the tolerance.
        EXPECT_NEAR(s.cameraObject.transform().eulerAngles().y, s.cameraRoot.transform().eulerAngles().y, 1e-3f)
            << "frame " << i;
    }
}

// ---- capstan hold

TEST(ThirdPersonCapstan, OnlyForwardPushCountsAndTheCameraStaysBehind) {
    struct Row {
        vec2 in, stored;
    };
    PlayerScene s(vec3(0), 60);
    ASSERT_GT(s.SettleOnGround(), 0);
    s.controller.CapstartConnect = true;
    // The controller writes the filtered stick back into the inputs: sideways becomes 0 and
    // forward is limited to 0 to 1, so (0.3, 1.4) turns into (0, 1). Each row must therefore set
    // the stick again.
    for (const Row& r : {Row{{0.7f, -0.5f}, {0, 0}}, Row{{0.3f, 1.4f}, {0, 1}}, Row{{-1, 0.25f}, {0, 0.25f}}}) {
        s.inputs.MoveInput(r.in);
        s.inputs.LookInput(vec2(800, 800));
        s.Frames(1);
        EXPECT_EQ(s.inputs.move, r.stored) << r.in.x << ", " << r.in.y;
        // The look input of 800 would add 16 degrees to both angles. During the hold it is
        // ignored: the yaw follows the character and the pitch is fixed at 50.
        EXPECT_NEAR(s.controller._gimbalTargetYaw, s.yaw(), 1e-3f);
        EXPECT_FLOAT_EQ(s.controller._gimbalTargetPitch, 50.0f);
    }
    // Backward push is no input: the character stops and its footsteps end.
    s.inputs.MoveInput(vec2(0, -1));
    s.Frames(1);
    EXPECT_EQ(s.controller.targetSpeed, 0.0f);
    EXPECT_FALSE(s.steps.isPlaying());
}

// ---- footsteps and animator

TEST(ThirdPersonFootsteps, LoopPlaysWhileTheStickIsDeflected) {
    PlayerScene s(vec3(0, 0, 0), 0, false);
    // The wall's near face is at z = 1, so a capsule of radius 0.3 is stopped around z = 0.7 while
    // the stick stays pushed. The loop depends on the stick, not on the distance covered.
    s.Box("Wall", vec3(0, 1, 1.5f), vec3(4, 2, 1));
    s.Floor();
    ASSERT_GT(s.SettleOnGround(), 0);
    EXPECT_FALSE(s.steps.isPlaying());
    s.inputs.MoveInput(vec2(0, 1));  // into the wall
    s.Frames(1);
    EXPECT_TRUE(s.steps.isPlaying());
    s.Frames(60);
    EXPECT_TRUE(s.steps.isPlaying()) << "walking against a wall";
    EXPECT_LT(s.feet().z, 1.0f);
    s.inputs.MoveInput(vec2(0, 0));
    s.Frames(1);
    EXPECT_FALSE(s.steps.isPlaying());
    // In the air too.
    s.inputs.MoveInput(vec2(0, -1));
    // Far above the floor and clear of the wall, so the five frames that follow cannot end in a
    // landing.
    s.capsule.Teleport(vec3(0, 30, -3));
    s.Frames(5);
    EXPECT_FALSE(s.controller.Grounded);
    EXPECT_TRUE(s.steps.isPlaying());
    // Disabling the controller stops them.
    s.controller.SetEnabled(false);
    EXPECT_FALSE(s.steps.isPlaying());
}

TEST(ThirdPersonAnimator, WritesItsParametersEveryFrame) {
    PlayerScene s;
    Animator& a = s.AddAnimator();
    ASSERT_GT(s.SettleOnGround(), 0);
    EXPECT_TRUE(a.GetBool("Grounded"));
    EXPECT_FALSE(a.GetBool("Jump"));
    s.inputs.analogMovement = true;
    s.inputs.MoveInput(vec2(0, 0.5f));
    s.Frames(10);
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), s.controller._animationBlend);
    // With the stick at half the walking speed is 1.0, so a blend aimed at that speed could not
    // exceed 1. The deflection goes to MotionSpeed instead.
    EXPECT_GT(a.GetFloat("Speed"), 1.0f) << "the blend goes toward the full target speed";
    EXPECT_FLOAT_EQ(a.GetFloat("MotionSpeed"), 0.5f);
    // Together with the ten frames above this makes 0.8 s on the ground, past the 0.5 s jump
    // countdown, so the request fires in the very next frame.
    s.Frames(30);
    s.inputs.JumpInput(true);
    s.Frames(1);
    EXPECT_TRUE(a.GetBool("Jump"));
    s.Frames(2);
    EXPECT_FALSE(a.GetBool("Grounded"));
    EXPECT_EQ(s.controller._animIDGrounded, Animator::StringToHash("Grounded"));
    EXPECT_EQ(s.controller._animIDMotionSpeed, Animator::StringToHash("MotionSpeed"));
    EXPECT_TRUE(s.log.errors().empty());
}

TEST(ThirdPersonAnimator, WorksWithoutOneAndPicksUpOneAddedLater) {
    PlayerScene s;
    ASSERT_GT(s.SettleOnGround(), 0);
    s.inputs.MoveInput(vec2(0, 1));
    s.Frames(5);
    EXPECT_FALSE(s.controller._hasAnimator);
    Animator& a = s.AddAnimator();
    s.Frames(1);
    // The animator is looked for again while running, not just at the start, so one added later
    // receives its parameters within a frame.
    EXPECT_TRUE(s.controller._hasAnimator);
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), s.controller._animationBlend);
    EXPECT_FLOAT_EQ(a.GetFloat("MotionSpeed"), 1.0f);
    EXPECT_TRUE(s.log.errors().empty());
}

// ---- a template missing its parts

TEST(ThirdPersonTemplate, MissingCapsuleIsReportedAndTheControllerStops) {
    // Uses the plain physics scene, because PlayerScene adds the capsule, camera target and sound
    // set that this test needs to be absent.
    test::PhysicsScene s;
    s.Floor();
    Object& player = s.world.CreateObject("Hero");
    player.AddComponent<GroundworkInputs>();
    auto& controller = player.AddComponent<ThirdPersonController>();
    s.Steps(3);
    EXPECT_TRUE(s.log.HasError({"/Hero", "_controller", "CharacterCapsule"}));
    EXPECT_TRUE(s.log.HasError({"/Hero", "GimbalCameraTarget"}));
    EXPECT_TRUE(s.log.HasError({"/Hero", "charSound"}));
    // Only the capsule is essential. The controller disables itself without it, which is also what
    // keeps the three steps below from adding log lines.
    EXPECT_FALSE(controller.enabled());
    size_t lines = s.log.lines().size();
    s.Steps(3);
    EXPECT_EQ(s.log.lines().size(), lines) << "reported once, not every frame";
}

TEST(ThirdPersonTemplate, MissingSoundSetStillWalks) {
    test::PhysicsScene s;
    s.Floor();
    Object& player = s.world.CreateObject("Hero");
    player.SetLayer(test::kPlayerLayer);
    auto& capsule = player.AddComponent<CharacterCapsule>();
    capsule.center = vec3(0, 1, 0);
    auto& inputs = player.AddComponent<GroundworkInputs>();
    auto& controller = player.AddComponent<ThirdPersonController>();
    // Bit 0 selects layer 0, the ground layer.
    controller.GroundLayers = 1;
    inputs.MoveInput(vec2(0, 1));
    s.Steps(30);
    EXPECT_TRUE(controller.enabled());
    // 30 frames are 0.6 s. At a walking speed of 2, less the short acceleration, the character
    // covers about 1, so 0.5 is passed with room to spare.
    EXPECT_GT(player.transform().position().z, 0.5f);
    // The absent sound set is still reported, but unlike the capsule it costs only the footsteps,
    // not the movement.
    EXPECT_TRUE(s.log.HasError({"/Hero", "charSound"}));
}

}  // namespace
}  // namespace kw
