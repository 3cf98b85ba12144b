// The ragdoll controller's control: the input blends, speeds, turning toward the view, jumps and
// their push, ground braking, the ledge climb, and the animation choice.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "game/ragdoll/HandController.h"
#include "game/ragdoll/PlayerController.h"
#include "tests/ragdoll/RagdollRig.h"

namespace kw {
namespace {

using test::PhysicsScene;
using test::RagdollAnimation;
using test::RagdollRig;

const vec3 kOnFloor{0, 1, 0};

// Degrees between two rotations.
float AngleBetween(quat a, quat b) {
    // The rotation that leads from a to b. Its angle is twice the arctangent of the vector part's
    // length over w: for a quarter turn both are 0.7071, which gives 45 and so 90 degrees. The
    // absolute value of w makes q and -q, which are the same rotation, give the same angle, at
    // most 180. Unlike an arccosine, this stays accurate near zero.
    const quat q = glm::normalize(b) * glm::inverse(glm::normalize(a));
    return Degrees(2.0f * std::atan2(glm::length(vec3(q.x, q.y, q.z)), std::abs(q.w)));
}

// ---- input blend

struct BlendCase {
    const char* name;
    const char* key;
    const char* blend;
    // The sign of both the blend and the input direction; the blend's size grows over the frames,
    // the direction's does not.
    float sign;
    // Chooses which component of the input direction the key drives: y when true, x when false.
    bool vertical;
    friend void PrintTo(const BlendCase& c, std::ostream* o) { *o << c.name; }
};

class RagdollInputBlend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(RagdollInputBlend, StepsByATwentiethPerFrameUpToFullAndSnapsToZeroOnRelease) {
    const BlendCase& c = GetParam();
    PhysicsScene s;
    s.Floor();
    RagdollRig rig(s, kOnFloor);
    const PlayerController& pc = *rig.controller;
    s.input.SetKey(c.key, true);
    // At 0.05 a frame the blend is full at frame 20; the five frames after that show that it stops
    // at 1 instead of growing further.
    for (int frame = 1; frame <= 25; ++frame) {
        s.Steps(1);
        EXPECT_NEAR(rig.animator->GetFloat(c.blend), c.sign * std::min(0.05f * float(frame), 1.0f), 1e-4f)
            << "frame " << frame;
        // The direction is at full size from the first frame on, so movement does not wait for the
        // animation's blend.
        EXPECT_EQ(c.vertical ? pc.InputDirection.y : pc.InputDirection.x, c.sign) << "frame " << frame;
    }
    // Compared exactly, unlike the frames above: the limit has to give 1 itself and not a sum of
    // steps that is merely close to it.
    EXPECT_EQ(rig.animator->GetFloat(c.blend), c.sign) << "held at full";
    s.input.SetKey(c.key, false);
    s.Steps(1);
    EXPECT_EQ(rig.animator->GetFloat(c.blend), 0) << "at once";
    EXPECT_EQ(pc.InputDirection, vec2(0));
}

INSTANTIATE_TEST_SUITE_P(, RagdollInputBlend,
                         ::testing::Values(BlendCase{"Forward", "W", "BlendVertical", 1, true},
                                           BlendCase{"Back", "S", "BlendVertical", -1, true},
                                           BlendCase{"Right", "D", "BlendHorizontal", 1, false},
                                           BlendCase{"Left", "A", "BlendHorizontal", -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- speed

struct SpeedCase {
    const char* name;
    std::vector<const char*> keys;
    // Written into moveSpeed before the first frame. The controller keeps it in cachedMoveSpeed
    // and from then on overwrites moveSpeed with the speed for the current input.
    float base;
    vec2 direction;
    float speed;
    friend void PrintTo(const SpeedCase& c, std::ostream* o) { *o << c.name; }
};

class RagdollSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(RagdollSpeed, IsTheBaseForwardAThirdLessBackAndABaseOverOnePointSevenOtherwise) {
    const SpeedCase& c = GetParam();
    PhysicsScene s;
    s.Floor();
    RagdollRig rig(s, kOnFloor);
    rig.controller->moveSpeed = c.base;
    for (const char* key : c.keys) s.input.SetKey(key, true);
    // Two frames, so that a speed worked out from its own last result would show. Walking back
    // from 6 gives 6 / 1.5 = 4; applying the factor to that again would give 2.67.
    s.Steps(2);
    EXPECT_EQ(rig.controller->cachedMoveSpeed, c.base);
    EXPECT_EQ(rig.controller->InputDirection, c.direction);
    EXPECT_NEAR(rig.controller->moveSpeed, c.speed, 1e-4f);
}

// The plain forward and back speeds apply only without a sideways key, so W with D already falls
// to 6 / 1.7, about 3.53, and so does no input at all. The second base, 3.4, shows that the
// factors follow the base: back gives 3.4 / 1.5 and a diagonal 3.4 / 1.7 = 2.
INSTANTIATE_TEST_SUITE_P(
    , RagdollSpeed,
    ::testing::Values(SpeedCase{"Forward", {"W"}, 6, {0, 1}, 6}, SpeedCase{"Back", {"S"}, 6, {0, -1}, 4},
                      SpeedCase{"ForwardAndRight", {"W", "D"}, 6, {1, 1}, 6 / 1.7f},
                      SpeedCase{"BackAndLeft", {"S", "A"}, 6, {-1, -1}, 6 / 1.7f},
                      SpeedCase{"Sideways", {"D"}, 6, {1, 0}, 6 / 1.7f}, SpeedCase{"NoInput", {}, 6, {0, 0}, 6 / 1.7f},
                      SpeedCase{"ForwardFromAnotherBase", {"W"}, 3.4f, {0, 1}, 3.4f},
                      SpeedCase{"BackFromAnotherBase", {"S"}, 3.4f, {0, -1}, 3.4f / 1.5f},
                      SpeedCase{"DiagonalFromAnotherBase", {"W", "A"}, 3.4f, {-1, 1}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- turning

struct TurnCase {
    const char* name;
    vec3 cameraEuler;  // degrees
    // The share turned in a frame depends on the frame time, so at 100 frames per second it is
    // half of what it is at 50.
    float fps;
    friend void PrintTo(const TurnCase& c, std::ostream* o) { *o << c.name; }
};

class RagdollTurn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(RagdollTurn, EasesTheRootTargetTowardTheCamerasFlatHeadingByTurnSpeedTimesTheFrameTime) {
    const TurnCase& c = GetParam();
    PhysicsScene s;
    s.Floor();
    RagdollRig rig(s, kOnFloor);
    rig.camera->transform().SetRotation(Euler(c.cameraEuler));
    // The joint's target is the inverse of the heading to be reached. Leaving the camera's pitch
    // out here makes the pitched cases fail if the controller lets it tilt the body.
    const quat goal = glm::inverse(Euler(0, c.cameraEuler.y, 0));  // the heading without its pitch
    const float start = AngleBetween(rig.rootJoint->targetRotation, goal);
    // Guards the check itself: with a start already close to the goal, the curve below would be
    // too flat to tell a right share from a wrong one.
    ASSERT_GT(start, 30.0f);
    // What is left shrinks by the same factor each frame, so after n frames it is start * (1 -
    // share)^n. With a share of 0.2, for example, 90 degrees would become 72 and then 57.6.
    const float share = rig.controller->turnSpeed / c.fps;  // of the remaining turn, each frame
    // Larger than a single step can be, so the first comparison passes and each later step is held
    // against the one before it.
    float previousStep = 360;
    for (int frame = 1; frame <= 30; ++frame) {
        s.RunFor(1 / c.fps, c.fps);
        const float left = AngleBetween(rig.rootJoint->targetRotation, goal);
        EXPECT_NEAR(left, start * std::pow(1 - share, float(frame)), 0.05f) << "frame " << frame;
        // The expected angle left before this frame minus the measured one after it, which is the
        // turn made in this frame. It has to shrink from frame to frame, while a turn at constant
        // speed would keep it equal.
        const float step = start * std::pow(1 - share, float(frame - 1)) - left;
        EXPECT_LT(step, previousStep) << "easing out, frame " << frame;
        previousStep = step;
    }
}

INSTANTIATE_TEST_SUITE_P(, RagdollTurn,
                         ::testing::Values(TurnCase{"QuarterRight", {0, 90, 0}, 50},
                                           TurnCase{"BackLeftPitchedDown", {30, -135, 0}, 50},
                                           TurnCase{"QuarterLeftAtAHundredFramesPerSecond", {-20, -90, 0}, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- jumping

// True when `jumping` turned on in this frame; counts the jumps of a timeline.
struct JumpWatch {
    const PlayerController& pc;
    bool was = false;
    int jumps = 0;
    // Counts a change from off to on, so it has to be called after each frame in which a jump may
    // begin or end. Two jumps with no call between them would count as one.
    void Frame() {
        if (pc.jumping && !was) ++jumps;
        was = pc.jumping;
    }
};

TEST(RagdollJump, OnePressGivesOneJumpHoldingDoesNotRepeatAndTheNextPressJumpsAgain) {
    PhysicsScene s;
    s.Floor();
    RagdollRig rig(s, kOnFloor);
    JumpWatch watch{*rig.controller};
    s.Steps(10);
    s.input.SetKey("Space", true);
    s.Steps(1);
    watch.Frame();
    EXPECT_TRUE(rig.controller->jumping);
    EXPECT_TRUE(rig.controller->jumpAxisUsed);
    EXPECT_EQ(test::DriveName(*rig.controller, rig.rootJoint->slerpDrive), "DriveLow");
    // 150 steps of 0.02 s are three seconds, enough to go up, land and stand with the key still
    // down. A controller that looked only at the key would jump again in that time.
    for (int frame = 0; frame < 150; ++frame) {  // up and down again, the key held all along
        s.Steps(1);
        watch.Frame();
    }
    EXPECT_FALSE(rig.controller->inAir) << "landed";
    EXPECT_EQ(watch.jumps, 1);
    s.input.SetKey("Space", false);
    // One frame with the key up clears jumpAxisUsed; without it the next press would be taken for
    // the same one.
    s.Steps(1);
    EXPECT_FALSE(rig.controller->jumpAxisUsed);
    s.input.SetKey("Space", true);
    s.Steps(1);
    watch.Frame();
    EXPECT_EQ(watch.jumps, 2);
}

// Where the body is when the jump is pressed; hands take hold of bodies first when asked to.
struct JumpFromCase {
    const char* name;
    bool onFloor;
    // The left hand takes hold first, so a single hold is always the left one.
    int holds;             // 0, 1 (the left hand) or 2
    bool kinematicHolds;   // the holds' bodies
    bool jumps;
    friend void PrintTo(const JumpFromCase& c, std::ostream* o) { *o << c.name; }
};

// A small body tagged for grabbing just above a hand, taken hold of through the hand's own grab.
Rigidbody& HoldAbove(PhysicsScene& s, HandController& hand, bool kinematic, const char* reachKey) {
    // Hands the hand a made-up contact instead of waiting for the physics to produce one. The tag,
    // the kinematic flag and the reach key must be set before the call, because the grab is
    // decided inside it. The key is left down on return, and the body's name includes the hand's
    // so that two holds can be told apart.
    Rigidbody& hold = s.DynamicBox(std::string("Hold of ") + hand.object().name(),
                                   hand.transform().position() + vec3(0, 0.3f, 0), vec3(0.1f));
    hold.isKinematic = kinematic;
    hold.object().SetTag(HandController::kGrabbableTag);
    s.input.SetKey(reachKey, true);
    Collision touch;
    touch.collider = hold.object().GetComponent<Collider>();
    touch.rigidbody = &hold;
    hand.OnCollisionEnter(touch);
    EXPECT_TRUE(hand.hasJoint);
    return hold;
}

class RagdollJumpFrom : public ::testing::TestWithParam<JumpFromCase> {};

TEST_P(RagdollJumpFrom, NeedsTheGroundOrAFixedHoldAndMarksThePressUsedEitherWay) {
    const JumpFromCase& c = GetParam();
    PhysicsScene s;
    if (c.onFloor) s.Floor();
    // Without gravity the rig in the air stays where it was put, so the steps before the jump
    // neither drop it nor pull on its hold.
    s.physics.SetGravity(c.onFloor ? vec3(0, -9.81f, 0) : vec3(0));
    RagdollRig rig(s, c.onFloor ? kOnFloor : vec3(0, 20, 0));
    if (c.holds >= 1) HoldAbove(s, *rig.leftHand, c.kinematicHolds, "LeftControl");
    if (c.holds >= 2) HoldAbove(s, *rig.rightHand, c.kinematicHolds, "LeftAlt");
    s.Steps(5);
    // Confirms the starting state, so that a refused jump can be put down to the missing hold and
    // not to a wrong ground test.
    EXPECT_EQ(rig.controller->inAir, !c.onFloor);
    s.input.SetKey("Space", true);
    s.Steps(1);
    EXPECT_EQ(rig.controller->jumping, c.jumps);
    // A press that gives no jump is used up as well, so a key pressed in the air and kept down
    // does not turn into a jump on landing.
    EXPECT_TRUE(rig.controller->jumpAxisUsed);
    if (c.jumps) {
        EXPECT_EQ(test::DriveName(*rig.controller, rig.rootJoint->slerpDrive), "DriveLow");
    }
}

INSTANTIATE_TEST_SUITE_P(, RagdollJumpFrom,
                         ::testing::Values(JumpFromCase{"OnTheGround", true, 0, false, true},
                                           JumpFromCase{"AirborneNotHanging", false, 0, false, false},
                                           JumpFromCase{"AirborneHangingFromAFixedHold", false, 1, true, true},
                                           JumpFromCase{"AirborneHoldingALooseBody", false, 1, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The push, watched at each physics step after the controller's: upward velocity for 0.2 s, then
// airborne, even while the ground test (here with a long ray) still sees ground.
TEST(RagdollJumpPush, HoldsTheUpwardVelocityForAFifthOfASecondAndMarksTheBodyAirborneAtItsEnd) {
    PhysicsScene s;
    s.Floor();
    RagdollRig rig(s, kOnFloor);
    // The long ray keeps finding the floor during the whole push, so the airborne mark seen at its
    // end must be set by the push and cannot come from the ground test.
    rig.controller->HeightCheck = 20;
    const PlayerController& pc = *rig.controller;
    int pushSteps = 0;
    bool ended = false, airborneAtEnd = false;
    test::EveryStep(s, [&] {
        if (pc.isJumping) {
            ++pushSteps;
            // The push follows the root's own up axis, so only that axis's vertical share of
            // jumpForce arrives here: all of it when upright, about 0.87 of it with the root
            // tilted by 30 degrees.
            EXPECT_NEAR(rig.rootBody->velocity().y, pc.jumpForce * (rig.rootBody->rotation() * kUp).y, 1e-3f)
                << "set before the step, push step " << pushSteps;
        } else if (pushSteps > 0 && !ended) {
            // Taken only once, in the first step after the push, because the state is checked at
            // that moment and may change again in the steps that follow.
            ended = true;
            airborneAtEnd = pc.inAir;
            EXPECT_FALSE(pc.jumping);
            EXPECT_EQ(pc.timer, 0);
        }
    });
    s.Steps(10);
    ASSERT_FALSE(pc.inAir);
    s.input.SetKey("Space", true);
    s.Steps(40);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(airborneAtEnd);
    // The step that passes 0.2 s ends the push: 10 or 11 steps of 0.02 s as the sum rounds.
    EXPECT_GE(pushSteps * Time::kFixedStep, 0.2f - 1e-4f);
    // The upper bound allows a single extra step, for a timer whose sum of ten steps of 0.02 s
    // falls just short of 0.2.
    EXPECT_LE(pushSteps * Time::kFixedStep, 0.22f + 1e-4f);
}

// ---- ground movement

struct MoveCase {
    const char* name;
    std::vector<const char*> keys;
    vec3 velocity;                // before
    std::vector<vec3> afterEach;  // the velocity after each of three calls (frames)
    friend void PrintTo(const MoveCase& c, std::ostream* o) { *o << c.name; }
};

class RagdollGroundMovement : public ::testing::TestWithParam<MoveCase> {};

// Each call moves the horizontal velocity by 0.8 of its distance to direction times speed. From
// rest toward 6 that gives 4.8, then 4.8 + 0.8 * 1.2 = 5.76, then 5.952. Going back from +5 the
// target is -6, so one call gives 5 - 0.8 * 11 = -3.8, with the vertical 2 unchanged.
TEST_P(RagdollGroundMovement, GoesFourFifthsOfTheWayToTheTargetVelocityEachFrameKeepingTheVerticalPart) {
    const MoveCase& c = GetParam();
    PhysicsScene s;
    s.Floor();
    RagdollRig rig(s, kOnFloor);
    s.Steps(5);
    ASSERT_FALSE(rig.controller->inAir);
    for (const char* key : c.keys) s.input.SetKey(key, true);
    // Set after the frames above, because each frame writes moveSpeed anew from the input.
    rig.controller->moveSpeed = 6;
    rig.rootBody->SetVelocity(c.velocity);
    // Makes as many calls as the case lists velocities.
    for (size_t i = 0; i < c.afterEach.size(); ++i) {
        // Called directly, with no frame or physics step in between, so the velocity changes by
        // this method alone. It therefore has to see the keys set above without a frame having run
        // since.
        rig.controller->PlayerMovement();
        const vec3 v = rig.rootBody->velocity();
        EXPECT_NEAR(glm::distance(v, c.afterEach[i]), 0, 1e-3f)
            << "call " << i << ": (" << v.x << ", " << v.y << ", " << v.z << ")";
    }
}

// moveSpeed is 6 throughout: PlayerSpeed is not called here. The root faces +z.
INSTANTIATE_TEST_SUITE_P(
    , RagdollGroundMovement,
    ::testing::Values(MoveCase{"NoInputBrakesToAFifth", {}, {5, -1, -3}, {{1, -1, -0.6f}, {0.2f, -1, -0.12f}, {0.04f, -1, -0.024f}}},
                      MoveCase{"ForwardFromRest", {"W"}, {0, 0, 0}, {{0, 0, 4.8f}, {0, 0, 5.76f}, {0, 0, 5.952f}}},
                      MoveCase{"DiagonalIsNotNormalised", {"W", "D"}, {0, 0, 0}, {{4.8f, 0, 4.8f}, {5.76f, 0, 5.76f}}},
                      MoveCase{"BackAgainstForwardMotion", {"S"}, {0, 2, 5}, {{0, 2, -3.8f}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- forces in the air

// The rig's whole momentum: the joints between its bodies cancel out, so it changes only by the
// forces from outside.
vec3 Momentum(const RagdollRig& rig) {
    // The root is added by itself because it is not among the parts. Each part must have a
    // Rigidbody, as the pointer is used without a check.
    vec3 p = rig.rootBody->mass * rig.rootBody->velocity();
    for (Object* part : rig.parts) {
        const Rigidbody* body = part->GetComponent<Rigidbody>();
        p += body->mass * body->velocity();
    }
    return p;
}

struct AirForceCase {
    const char* name;
    std::vector<const char*> keys;  // held, with the body airborne
    bool pushing;                   // a jump push runs (the body marked airborne)
    vec3 cameraEuler;
    // Kept apart from the view on purpose: in the Forward case the camera looks along +x, yet the
    // force is expected along +z, where the root faces. Only the push follows the camera.
    vec3 horizontalForce;  // expected, per physics step, in newtons
    friend void PrintTo(const AirForceCase& c, std::ostream* o) { *o << c.name; }
};

class RagdollAirForces : public ::testing::TestWithParam<AirForceCase> {};

TEST_P(RagdollAirForces, SteerByDirectionTimesSpeedTimesFiftyAndPushAlongTheView) {
    const AirForceCase& c = GetParam();
    PhysicsScene s;
    s.physics.SetGravity(vec3(0));
    RagdollRig rig(s, {0, 20, 0});
    rig.camera->transform().SetRotation(Euler(c.cameraEuler));
    // With the root fixed, steering and view point in different directions, so a force that took
    // the wrong one of the two would be seen.
    rig.controller->turnSpeed = 0;  // the root keeps facing +z
    for (const char* key : c.keys) s.input.SetKey(key, true);
    // The steps before the measurement let the airborne state and the steering force settle, so
    // that all five measured steps carry a force.
    s.Steps(2);
    ASSERT_TRUE(rig.controller->inAir);
    // Starts the push without a key press, which would be refused here as the rig has neither
    // ground nor a hold. The five steps measured are 0.1 s, half of the push, so it acts in each
    // of them.
    if (c.pushing) rig.controller->jumping = true;
    const vec3 before = Momentum(rig);
    s.Steps(5);  // five steps, each with the force of the frame before, or of the push
    vec3 change = Momentum(rig) - before;
    change.y = 0;  // the push sets the root's vertical velocity
    // Momentum changes by force times time, here 0.1 s: 300 newtons give 30 and the push of 7200
    // gives 720. Measuring the whole rig and not just the root matters because the joints pass
    // part of the force on to the limbs.
    EXPECT_NEAR(glm::distance(change, c.horizontalForce * (5 * Time::kFixedStep)), 0, 0.05f)
        << "(" << change.x << ", " << change.z << ")";
}

// Sideways and diagonal steering runs at 6 / 1.7; the push is 6 x 6 x 200 = 7200 along the view.
INSTANTIATE_TEST_SUITE_P(
    , RagdollAirForces,
    ::testing::Values(AirForceCase{"NoInput", {}, false, {0, 0, 0}, {0, 0, 0}},
                      AirForceCase{"Forward", {"W"}, false, {0, 90, 0}, {0, 0, 300}},
                      AirForceCase{"BackAndLeft", {"S", "A"}, false, {0, 0, 0}, vec3(-1, 0, -1) * (6 / 1.7f * 50)},
                      AirForceCase{"PushAlongTheView", {}, true, {0, 90, 0}, {7200, 0, 0}},
                      AirForceCase{"PushAlongAPitchedView", {}, true, {30, 0, 0}, {0, 0, 7200 * 0.8660254f}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the ledge climb

// A rig hanging in still air with its chest (entry 11) two units above the root, facing +z toward a
// ledge, and holds above its hands.
struct ClimbCase {
    const char* name;
    int hands;             // 1: the left only
    bool rightHoldLoose;   // the right hold's body is not kinematic
    // At 6.5 the space in front of the chest is free and the climb may start; at 9 the ledge's
    // face is still in front of the chest and it may not.
    float ledgeTop;        // the chest is at 7
    bool climbs;
    friend void PrintTo(const ClimbCase& c, std::ostream* o) { *o << c.name; }
};

class RagdollClimb : public ::testing::TestWithParam<ClimbCase> {};

TEST_P(RagdollClimb, LiftsInHalfASecondCarriesForwardInAQuarterAndHandsControlBack) {
    const ClimbCase& c = GetParam();
    PhysicsScene s;
    s.physics.SetGravity(vec3(0));
    RagdollRig rig(s, {0, 5, 0});
    const vec3 chestStart(0, 7, 0);
    Object& chest = rig.joints[PlayerController::kClimbPart]->object();
    chest.transform().SetPosition(chestStart);
    // The box is 5 high and centred 2.5 below the wanted top, so a top of 6.5 puts its centre at 4
    // and its underside at 1.5.
    s.Box("Ledge", {0, c.ledgeTop - 2.5f, 1.9f}, {4, 5, 2.6f});  // its near face at z = 0.6
    HoldAbove(s, *rig.leftHand, true, "LeftControl");
    if (c.hands == 2) HoldAbove(s, *rig.rightHand, !c.rightHoldLoose, "LeftAlt");
    const PlayerController& pc = *rig.controller;
    // Step numbers of the climb's three moments, with -1 for one that has not come. Each is set
    // once, and only after the one before it.
    int step = 0, startedAt = -1, liftedAt = -1, endedAt = -1;
    bool jumped = false, collidersOffWhileLifting = true;
    vec3 endedAtPosition{0};
    // Watches every physics step, because the state at the start of the climb lasts too briefly to
    // be read after the run.
    test::EveryStep(s, [&] {
        ++step;
        jumped = jumped || pc.jumping;
        if (startedAt < 0 && pc.climbing) {
            startedAt = step;
            EXPECT_TRUE(rig.rootBody->isKinematic);
            EXPECT_FALSE(pc.useControls);
            // The hands let go in the same step in which the climb starts. Their joints still
            // exist at that moment and are gone only later, which the end of the test checks.
            EXPECT_FALSE(rig.leftHand->hasJoint || rig.rightHand->hasJoint);
            EXPECT_EQ(rig.leftHand->GrabbedObject.Get(), nullptr);
            EXPECT_EQ(rig.rightHand->GrabbedObject.Get(), nullptr);
            EXPECT_EQ(rig.leftHand->Joint()->breakForce, 0) << "breaks at the next step";
        }
        // Checked in each step of the lift and for every part; once a collider is found enabled
        // the flag stays false.
        if (pc.climbing)
            for (Object* part : rig.parts)
                collidersOffWhileLifting = collidersOffWhileLifting && !part->GetComponent<Collider>()->enabled();
        if (startedAt >= 0 && liftedAt < 0 && !pc.climbing) liftedAt = step;
        // The lift ends when climbing goes off, but the root stays kinematic while it is carried
        // forward, so becoming non-kinematic marks the end of the whole climb.
        if (liftedAt >= 0 && endedAt < 0 && !rig.rootBody->isKinematic) {
            endedAt = step;
            // Kept at once, since the remaining steps of the run could move the freed body away
            // from where the climb left it.
            endedAtPosition = rig.root->transform().position();
        }
    });
    s.Steps(5);
    s.input.SetKey("Space", true);
    // 60 steps are 1.2 s, which leaves room after the 0.75 s of the climb to see that control has
    // come back.
    s.Steps(60);
    // Rules out the simple explanation for a case without a climb, that no jump was made.
    EXPECT_TRUE(jumped) << "the jump was requested in every case";
    if (!c.climbs) {
        EXPECT_EQ(startedAt, -1);
        EXPECT_FALSE(rig.rootBody->isKinematic);
        EXPECT_TRUE(pc.useControls);
        return;
    }
    // These stop the test before the durations are computed, as a moment still at -1 would give a
    // meaningless difference. They also demand that lifting and carrying forward are separate
    // phases, not ended in the same step.
    ASSERT_GE(startedAt, 0);
    ASSERT_GT(liftedAt, startedAt);
    ASSERT_GT(endedAt, liftedAt);
    // The lift aims at where the chest was when the climb began, and the second target lies one
    // unit further along the root's facing, over the ledge.
    EXPECT_NEAR(glm::distance(pc.climbToPositionUp, chestStart), 0, 0.01f);
    EXPECT_NEAR(glm::distance(pc.climbToPositionForward, chestStart + vec3(0, 0, 1)), 0, 0.01f);
    EXPECT_NEAR((liftedAt - startedAt) * Time::kFixedStep, 0.5f, 0.03f);
    // A quarter of a second is 12.5 steps, which no whole number of steps can match, so the
    // tolerance has to be wider than half a step.
    EXPECT_NEAR((endedAt - liftedAt) * Time::kFixedStep, 0.25f, 0.03f);
    EXPECT_TRUE(collidersOffWhileLifting);
    EXPECT_LE(glm::distance(endedAtPosition, pc.climbToPositionForward), 0.1f);
    EXPECT_TRUE(pc.useControls);
    EXPECT_FALSE(pc.jumping);
    for (Object* part : rig.parts) EXPECT_TRUE(part->GetComponent<Collider>()->enabled()) << part->name();
    EXPECT_EQ(rig.leftHand->Joint(), nullptr);
    EXPECT_EQ(rig.rightHand->Joint(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(, RagdollClimb,
                         ::testing::Values(ClimbCase{"BothHandsOnFixedHolds", 2, false, 6.5f, true},
                                           ClimbCase{"OneHandOnly", 1, false, 6.5f, false},
                                           ClimbCase{"OneHoldLoose", 2, true, 6.5f, false},
                                           ClimbCase{"ChestBelowTheLedgesTop", 2, false, 9, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- animation choice

struct ReachCase {
    const char* name;
    const char* key;
    // The layer that the key raises to full weight, and the other arm's layer, which must stay at
    // 0.
    int layer, otherLayer;
    const char* state;
    const char* blend;
    const char* otherBlend;
    friend void PrintTo(const ReachCase& c, std::ostream* o) { *o << c.name; }
};

class RagdollReachAnimation : public ::testing::TestWithParam<ReachCase> {};

TEST_P(RagdollReachAnimation, FollowsTheLookHeightWhileHeldAndResetsOnRelease) {
    const ReachCase& c = GetParam();
    PhysicsScene s;
    s.Floor();
    RagdollRig rig(s, kOnFloor);
    RagdollAnimation animation(s);
    Animator& anim = *rig.animator;
    s.Steps(3);
    s.input.SetKey(c.key, true);
    // The look height changes by a fourteenth of the axis: 0.7 gives 0.05 a frame, and the -7
    // further down gives -0.5.
    s.input.SetAxis("Mouse Y", 0.7f);  // the look height rises by 0.05 a frame
    for (int frame = 1; frame <= 15; ++frame) {
        s.Steps(1);
        // From 0.5 the height reaches its upper limit of 1 in the tenth frame; the other five show
        // that it stays there.
        const float look = std::min(0.5f + 0.05f * float(frame), 1.0f);
        EXPECT_NEAR(rig.controller->mouseYaxis, look, 1e-4f) << "frame " << frame;
        EXPECT_NEAR(anim.GetFloat("BlendLook"), look, 1e-4f) << "frame " << frame;
        EXPECT_NEAR(anim.GetFloat(c.blend), look, 1e-4f) << "frame " << frame;
        EXPECT_EQ(anim.GetLayerWeight(c.layer), 1);
        EXPECT_EQ(anim.GetLayerWeight(c.otherLayer), 0);
        EXPECT_EQ(anim.GetFloat(c.otherBlend), 0.5f);
    }
    const AnimatorStateInfo reach = anim.GetCurrentStateInfo(c.layer);
    EXPECT_TRUE(reach.IsName(c.state));
    // Time runs on from the first frame of the reach, 15 * 0.02 = 0.3. Starting the state again in
    // each frame would keep this close to zero.
    EXPECT_NEAR(reach.normalizedTime, 15 * Time::kFixedStep, 1e-3f) << "played once from its start";
    s.input.SetAxis("Mouse Y", -7);  // down by half a unit a frame, to the floor of -1
    s.Steps(1);
    EXPECT_NEAR(rig.controller->mouseYaxis, 0.5f, 1e-4f);
    // From 0.5 three frames reach -1 and the last two push against the limit.
    s.Steps(5);
    EXPECT_EQ(rig.controller->mouseYaxis, -1);
    EXPECT_EQ(anim.GetFloat(c.blend), -1);
    s.input.SetAxis("Mouse Y", 0);
    s.input.SetKey(c.key, false);
    s.Steps(1);
    EXPECT_EQ(anim.GetLayerWeight(c.layer), 0);
    // Releasing the key puts only the arm's blend back to its neutral 0.5; the look height and its
    // own blend keep the last value.
    EXPECT_EQ(anim.GetFloat(c.blend), 0.5f);
    EXPECT_EQ(rig.controller->mouseYaxis, -1) << "the look height stays";
    EXPECT_EQ(anim.GetFloat("BlendLook"), -1);
}

INSTANTIATE_TEST_SUITE_P(, RagdollReachAnimation,
                         ::testing::Values(ReachCase{"LeftWithFire1", "LeftControl", 3, 2, "ReachLeftArm",
                                                     "BlendReachLeft", "BlendReachRight"},
                                           ReachCase{"RightWithFire2", "LeftAlt", 2, 3, "ReachRightArm",
                                                     "BlendReachRight", "BlendReachLeft"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The base layer's state a frame after the body is brought into a state.
struct LocomotionCase {
    const char* name;
    vec3 at;
    // Changes the settled rig into the state to be tested. It runs after the base layer has been
    // put to rest and one frame before the check, so what it sets must take effect within that
    // frame.
    std::function<void(PhysicsScene&, RagdollRig&)> bring;
    const char* state;
    friend void PrintTo(const LocomotionCase& c, std::ostream* o) { *o << c.name; }
};

class RagdollLocomotionAnimation : public ::testing::TestWithParam<LocomotionCase> {};

TEST_P(RagdollLocomotionAnimation, PlaysTheStateOfTheBodysState) {
    const LocomotionCase& c = GetParam();
    PhysicsScene s;
    s.Floor();
    RagdollRig rig(s, c.at);
    RagdollAnimation animation(s);
    s.Steps(3);
    rig.animator->Play("Rest", 0);  // no locomotion state: the state below is chosen afresh
    c.bring(s, rig);
    s.Steps(1);
    EXPECT_TRUE(rig.animator->GetCurrentStateInfo(0).IsName(c.state))
        << "plays " << rig.animator->GetCurrentStateInfo(0).name;
    EXPECT_TRUE(s.log.errors().empty());
}

// The two kinematic cases differ only in how control was lost: with useControls off the climb is
// played, while a knocked-out body gets no new state and keeps "Rest". The airborne case starts at
// 40, too high to reach the floor in the few steps that run.
INSTANTIATE_TEST_SUITE_P(
    , RagdollLocomotionAnimation,
    ::testing::Values(
        LocomotionCase{"Standing", kOnFloor, [](PhysicsScene&, RagdollRig&) {}, "DirectionMotion"},
        LocomotionCase{"TakingOff", kOnFloor, [](PhysicsScene& s, RagdollRig&) { s.input.SetKey("Space", true); },
                       "Jump"},
        LocomotionCase{"Airborne", {0, 40, 0}, [](PhysicsScene&, RagdollRig&) {}, "Air"},
        LocomotionCase{"KinematicWithoutControls", kOnFloor,
                       [](PhysicsScene&, RagdollRig& rig) {
                           rig.controller->useControls = false;
                           rig.rootBody->isKinematic = true;
                       },
                       "Climb"},
        // Knocked out: nothing is chosen, the state stays as it was.
        LocomotionCase{"KinematicKnockedOut", kOnFloor,
                       [](PhysicsScene&, RagdollRig& rig) {
                           rig.controller->KnockDown();
                           rig.rootBody->isKinematic = true;
                       },
                       "Rest"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- missing references

TEST(RagdollMissingReferences, AreReportedOnceEachAndSkipOnlyWhatNeedsThem) {
    PhysicsScene s;
    s.Floor();
    RagdollRig rig(s, kOnFloor);
    // Cleared before the first frame, so the controller never runs with these references set.
    rig.controller->mainCamera = nullptr;
    rig.controller->animatorPlayer = nullptr;
    rig.controller->HandControllerLeft = nullptr;
    s.input.SetKey("W", true);
    // Thirty frames without the references, while exactly three errors are allowed: a report made
    // in each frame would be counted here as many more.
    s.Steps(30);
    EXPECT_EQ(rig.controller->InputDirection, vec2(0, 1));
    // Input and ground movement need none of the three missing references, so the body must still
    // get up to walking speed.
    EXPECT_GT(rig.rootBody->velocity().z, 3.0f) << "still walks";
    ASSERT_EQ(s.log.errors().size(), 3u);
    EXPECT_TRUE(s.log.HasError({"PlayerController on /Player", "mainCamera is not set"}));
    EXPECT_TRUE(s.log.HasError({"PlayerController on /Player", "animatorPlayer is not set"}));
    EXPECT_TRUE(s.log.HasError({"PlayerController on /Player", "HandControllerLeft is not set"}));
}

}  // namespace
}  // namespace kw
