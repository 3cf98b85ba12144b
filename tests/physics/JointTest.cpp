// Joints: hinge motor, limits and spring; fixed joints that hold and break; the configurable
// joint's slerp drive and motions; bodies that go away; bad input; joints in scene files.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/FrameLoop.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Content.h"
#include "engine/scene/SceneManager.h"
#include "tests/core/FrameHelper.h"
#include "tests/support/TempContent.h"

namespace kw {
namespace {

// Simulated seconds per step, so 50 steps make one second. The step counts, drop distances and
// speeds expected below are worked out from this value and have to be worked out again if it
// changes.
constexpr float kStep = 0.02f;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Degrees between two rotations (precise for small angles too).
float AngleBetween(quat a, quat b) {
    // The rotation that takes a to b, in world space. A quaternion and its negative are the same
    // rotation, so abs(q.w) picks the shorter way and keeps the result between 0 and 180. atan2
    // stays accurate near zero, where an acos of w would lose small angles in rounding.
    quat q = glm::normalize(b) * glm::inverse(glm::normalize(a));
    return Degrees(2.0f * std::atan2(glm::length(vec3(q.x, q.y, q.z)), std::abs(q.w)));
}

// Signed degrees of the turn from `from` to `to` about a world axis, for turns about that axis.
float TurnAbout(quat from, quat to, vec3 axis) {
    // The sign comes from projecting the vector part onto the axis. As w keeps its sign, the same
    // pose can come out a whole turn apart, for example 200 or -160. The hinge tests therefore
    // compare the result through DeltaAngle instead of directly.
    quat q = glm::normalize(to * glm::inverse(from));
    float s = glm::dot(vec3(q.x, q.y, q.z), glm::normalize(axis));
    return Degrees(2.0f * std::atan2(s, q.w));
}

bool FinitePose(const Transform& t) {
    vec3 p = t.position();
    quat r = t.rotation();
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(r.w) && std::isfinite(r.x) &&
           std::isfinite(r.y) && std::isfinite(r.z);
}

// A world with physics stepped by hand, and bodies made of one box each.
class JointScene {
public:
    JointScene() { physics.autoSimulation = false; }
    // The body of a destructor runs before the members end, so world and physics are both alive
    // here. Afterwards the members end in reverse order: physics, world, log. Destroy only asks
    // for the end of an object, and FlushDestroys carries it out, so both are needed.
    ~JointScene() {
        // End every object while the physics world still exists.
        for (const SceneRecord& s : world.scenes())
            for (Object* root : s.roots) world.Destroy(*root);
        world.FlushDestroys();
    }

    // The world owns the object and the caller gets a reference to it. Tests add their joint
    // afterwards, to an object that is already active, and then fill in the joint's fields. They
    // count on those values being in place by the first Step, not at the moment of AddComponent.
    Object& Box(const std::string& name, vec3 position, float mass = 1, vec3 size = vec3(1), quat rotation = kIdentity,
                bool kinematic = false) {
        Object& o = world.CreateObject(name);
        o.SetActive(false);  // enabled once set up, as a loaded scene object is
        o.transform().SetPositionAndRotation(position, rotation);
        o.AddComponent<BoxCollider>().size = size;
        Rigidbody& rb = o.AddComponent<Rigidbody>();
        rb.mass = mass;
        rb.isKinematic = kinematic;
        o.SetActive(true);
        return o;
    }

    void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i) physics.Simulate(kStep);
    }

    test::LogCapture log;  // declared first, so what the world logs while ending is kept too
    World world;
    PhysicsWorld physics{world};
};

// Counts lines of exactly this level that contain the text; a line with the text twice counts
// once. Tests compare the count with 1 to prove that a complaint is made, and that it is not made
// again at each step.
int CountLines(const test::LogCapture& log, LogLevel level, std::string_view part) {
    int n = 0;
    for (const auto& l : log.lines()) n += l.level == level && l.text.find(part) != std::string::npos;
    return n;
}

// ---------------------------------------------------------------- hinge motor

// A capstan-like rotor: a heavy bar on a vertical hinge through its middle, driven by the motor.
struct MotorCase {
    const char* name;
    // Read as a torque in newton metres. The bar's inertia about the hinge is 5 / 12 * (4² +
    // 0.2²), about 6.7 kg m², so 40 gives 6 rad/s² and reaches 90 degrees per second in about 0.26
    // s. A force of 5 gives 0.75 rad/s², about 43 degrees per second after the whole second.
    float force;
    float targetVelocity;
    bool reaches;
};

class PhysicsJointHingeMotor : public ::testing::TestWithParam<MotorCase> {};

// No connected body is given, so the hinge holds the bar to the world. The axis is vertical and
// runs through the bar's middle, so gravity has no moment about it and the speed reached depends
// on the motor's force against the bar's inertia.
TEST_P(PhysicsJointHingeMotor, ReachesItsTargetVelocityOnlyWithEnoughForce) {
    const MotorCase& c = GetParam();
    JointScene s;
    Object& bar = s.Box("Bar", {0, 2, 0}, 5, {4, 0.2f, 0.2f});
    HingeJoint& hinge = bar.AddComponent<HingeJoint>();
    hinge.axis = {0, 1, 0};
    hinge.useMotor = true;
    hinge.motor = {c.targetVelocity, c.force, false};
    quat start = bar.transform().rotation();

    s.Step(50);  // one second
    float v = hinge.velocity();
    if (c.reaches) {
        EXPECT_NEAR(v, c.targetVelocity, std::abs(c.targetVelocity) * 0.03f);
    } else {
        // A weak motor has to stay under 80 percent of its target, 72 for a target of 90. The
        // product in the next check is positive when both have the same sign, so it also serves
        // targets below zero.
        EXPECT_LT(std::abs(v), std::abs(c.targetVelocity) * 0.8f);
        EXPECT_GT(v * c.targetVelocity, 0.0f) << "a weak motor still turns the bar its way";
    }
    // The hinge's angle is the bar's turn about the axis, and the bar stays on its hinge.
    float turned = TurnAbout(start, bar.transform().rotation(), kUp);
    EXPECT_NEAR(DeltaAngle(turned, hinge.angle()), 0.0f, 1.0f);
    EXPECT_NEAR(glm::length(bar.transform().position() - vec3(0, 2, 0)), 0.0f, 0.02f);
}

// The prefix is left empty, so a test's name is made of the suite, the test and the case's name.
// Google Test wants each of these names to be unique within the suite and made of letters and
// digits, which a new row must respect.
INSTANTIATE_TEST_SUITE_P(, PhysicsJointHingeMotor,
                         ::testing::Values(MotorCase{"Strong", 100, 90, true}, MotorCase{"JustEnough", 40, 90, true},
                                           MotorCase{"Backward", 100, -90, true}, MotorCase{"TooWeak", 5, 90, false},
                                           MotorCase{"TooWeakBackward", 4, -120, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FreeSpinCase {
    const char* name;
    bool freeSpin;
    float initialSpin;  // degrees per second
    // Bounds on the signed velocity in degrees per second. A torque of 100 changes the bar's speed
    // by about 857 degrees per second each second, so the 270 between 360 and 90, or between -180
    // and 90, takes about 0.32 s and fits in the half second.
    float low, high;    // where the velocity ends after half a second
};

class PhysicsJointHingeFreeSpin : public ::testing::TestWithParam<FreeSpinCase> {};

TEST_P(PhysicsJointHingeFreeSpin, OnlyAcceleratesWhenFreeSpinning) {
    const FreeSpinCase& c = GetParam();
    JointScene s;
    Object& bar = s.Box("Bar", {0, 2, 0}, 5, {4, 0.2f, 0.2f});
    Rigidbody& rb = *bar.GetComponent<Rigidbody>();
    // Without drag, a coasting bar has nothing to slow it. The coasting case allows a loss of only
    // 20 from 360 degrees per second, so drag would blur the difference between a motor that lets
    // go and one that brakes.
    rb.angularDrag = 0;
    HingeJoint& hinge = bar.AddComponent<HingeJoint>();
    hinge.axis = {0, 1, 0};
    hinge.useMotor = true;
    hinge.motor = {90, 100, c.freeSpin};
    // One step runs with the hinge in place before the spin is written. The motor already pushes
    // during it, but SetAngularVelocity then replaces whatever speed it gave, so each case starts
    // at its own initialSpin.
    s.Step();
    rb.SetAngularVelocity({0, Radians(c.initialSpin), 0});
    s.Step(25);
    EXPECT_GE(hinge.velocity(), c.low);
    EXPECT_LE(hinge.velocity(), c.high);
}

// Free spin compares signed speeds. At 360 the bar is ahead of the target of 90 and is left alone,
// while at -180 it is behind the target, so the motor still pushes it up to 90 although it turns
// faster in the other direction.
INSTANTIATE_TEST_SUITE_P(, PhysicsJointHingeFreeSpin,
                         ::testing::Values(FreeSpinCase{"BrakesWithoutFreeSpin", false, 360, 87, 93},
                                           FreeSpinCase{"CoastsFasterWithFreeSpin", true, 360, 340, 365},
                                           FreeSpinCase{"AcceleratesWithFreeSpin", true, 0, 87, 93},
                                           FreeSpinCase{"StillPushesItsWayWithFreeSpin", true, -180, 87, 93}),
                         [](const auto& info) { return std::string(info.param.name); });

// Motor values written at run time (every frame, as a capstan does) act from the next step.
TEST(PhysicsJointHingeMotorAtRunTime, NewValuesActAtTheNextStep) {
    JointScene s;
    Object& bar = s.Box("Bar", {0, 2, 0}, 5, {4, 0.2f, 0.2f});
    HingeJoint& hinge = bar.AddComponent<HingeJoint>();
    hinge.axis = {0, 1, 0};
    hinge.useMotor = true;
    hinge.motor = {100, 200, false};
    s.Step(25);
    EXPECT_NEAR(hinge.velocity(), 100, 3);
    hinge.motor = {-100, 200, false};
    // With 200 N m on this bar one step changes the speed by about 34 degrees per second, so 100
    // falls to about 66, well below the 90 checked. The whole way to -100 takes about six steps,
    // and the 24 that follow leave plenty of time.
    s.Step(1);
    EXPECT_LT(hinge.velocity(), 90) << "the reversed motor acts at the very next step";
    s.Step(24);
    EXPECT_NEAR(hinge.velocity(), -100, 3);
    // useMotor stays on, so this shows that a force of zero neither drives nor brakes. The speed
    // is read before the steps, and the bar may lose at most 5 percent of it in 0.2 s.
    hinge.motor.force = 0;  // no force: the motor lets go and the bar coasts
    float coasting = hinge.velocity();
    s.Step(10);
    EXPECT_NEAR(hinge.velocity(), coasting, std::abs(coasting) * 0.05f);
}

// ---------------------------------------------------------------- hinge limits and spring

struct LimitCase {
    const char* name;
    float min, max;
    float push;  // motor target velocity
    // Degrees from the pose in which the joint was made, as hinge.angle() counts them, not a
    // heading in the world.
    float stop;  // where the hinge ends
};

class PhysicsJointHingeLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(PhysicsJointHingeLimits, StopTheRotation) {
    const LimitCase& c = GetParam();
    JointScene s;
    // The door starts turned by 20 degrees so that a limit measured from the world's zero would
    // show. In the Upper case the hinge must read 45 while the door's heading in the world is 20 +
    // 45 = 65.
    quat start = Euler(0, 20, 0);
    Object& door = s.Box("Door", {0, 1, 0}, 2, {2, 2, 0.1f}, start);
    HingeJoint& hinge = door.AddComponent<HingeJoint>();
    hinge.axis = {0, 1, 0};
    hinge.useLimits = true;
    hinge.limits = {c.min, c.max, 0};
    hinge.useMotor = true;
    // The motor is never switched off, so at the end it is still pushing against the stop. An
    // angle at the stop and a speed near zero together show that the limit wins over the motor's
    // 60.
    hinge.motor = {c.push, 60, false};
    s.Step(150);  // three seconds: every case has long reached its stop
    EXPECT_NEAR(hinge.angle(), c.stop, 3.0f);
    EXPECT_NEAR(hinge.velocity(), 0.0f, 5.0f);
    quat expected = glm::angleAxis(Radians(c.stop), kUp) * start;
    // Checks the pose itself beside the hinge's own reading. AngleBetween cannot see whole turns,
    // so 500 degrees passes here as 140; the check on hinge.angle() is the one that proves the
    // number of turns.
    EXPECT_LT(AngleBetween(door.transform().rotation(), expected), 3.0f);
}

// The wide rows go past half a turn, where an angle taken from the pose alone would wrap.
// RestBelowRange starts at 0, outside 20 to 60, and must still end at 60. SwappedBounds gives min
// 45 and max -30 and must stop at 45, as if the two were in order. The longest way, 500 degrees at
// 270 per second, takes about 1.9 of the three seconds.
INSTANTIATE_TEST_SUITE_P(, PhysicsJointHingeLimits,
                         ::testing::Values(LimitCase{"Upper", -30, 45, 90, 45}, LimitCase{"Lower", -30, 45, -90, -30},
                                           LimitCase{"WideUpper", 0, 300, 180, 300},
                                           LimitCase{"WideLower", -200, 10, -180, -200},
                                           LimitCase{"SeveralTurns", -20, 500, 270, 500},
                                           LimitCase{"RestBelowRange", 20, 60, 90, 60},
                                           LimitCase{"SwappedBounds", 45, -30, 90, 45}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsJointHingeAngle, CountsWholeTurns) {
    JointScene s;
    Object& bar = s.Box("Bar", {0, 2, 0}, 5, {4, 0.2f, 0.2f});
    HingeJoint& hinge = bar.AddComponent<HingeJoint>();
    hinge.axis = {0, 1, 0};
    hinge.useMotor = true;
    hinge.motor = {360, 1000, false};
    // A full 2.5 s at 360 degrees per second would be 900. With 1000 N m the bar needs about 0.04
    // s to get to speed, which costs some 8 degrees, so the angle ends near 892. An angle that
    // wrapped at 180 or 360 would fail the lower bound.
    s.Step(125);  // two and a half seconds at one turn a second, after a short spin-up
    EXPECT_GT(hinge.angle(), 850.0f);
    EXPECT_LT(hinge.angle(), 905.0f);
}

struct SpringCase {
    const char* name;
    float target;  // degrees
    vec3 axis;     // local
};

class PhysicsJointHingeSpring : public ::testing::TestWithParam<SpringCase> {};

TEST_P(PhysicsJointHingeSpring, PullsTowardItsTargetPosition) {
    const SpringCase& c = GetParam();
    JointScene s;
    // The lid is hinged at its edge, so its weight would have a moment about the hinge. A spring
    // carries a steady load by staying away from its target, and the angle checked below would
    // then miss it.
    s.physics.SetGravity({0, 0, 0});
    Object& lid = s.Box("Lid", {0, 1, 0}, 2, {2, 0.1f, 1}, Euler(10, 0, 0));
    HingeJoint& hinge = lid.AddComponent<HingeJoint>();
    hinge.axis = c.axis;
    hinge.anchor = {-1, 0, 0};
    hinge.useSpring = true;
    hinge.spring = {40, 15, c.target};
    quat start = lid.transform().rotation();
    // The axis is local to the lid, which starts tilted by 10 degrees, so it is brought into the
    // world with the starting rotation. A turn about an axis leaves that axis where it is, so this
    // one holds for the whole run. It is normalized because the tilted case gives (0, 1, 1).
    vec3 worldAxis = glm::normalize(start * c.axis);
    s.Step(200);
    EXPECT_NEAR(hinge.angle(), c.target, 2.0f);
    EXPECT_NEAR(hinge.velocity(), 0.0f, 2.0f);
    EXPECT_NEAR(DeltaAngle(TurnAbout(start, lid.transform().rotation(), worldAxis), c.target), 0.0f, 2.0f);
}

// PastHalfATurn shows that the spring goes to the signed angle and not the shorter way round: the
// hinge has to read 200, not -160. The check on the pose takes both as the same and so relies on
// the check of hinge.angle().
INSTANTIATE_TEST_SUITE_P(, PhysicsJointHingeSpring,
                         ::testing::Values(SpringCase{"Up", 60, {0, 0, 1}}, SpringCase{"Down", -90, {0, 0, 1}},
                                           SpringCase{"PastHalfATurn", 200, {0, 1, 0}},
                                           SpringCase{"TiltedAxis", 45, {0, 1, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- fixed joints

struct BreakCase {
    const char* name;
    vec3 anchor;  // local to the 2 kg weight
    // The weight pulls with 2 * 9.81 = 19.6 N, and with the anchor one metre to its side the
    // moment is 19.6 N m. The limits of 10 and 40 lie clearly on either side of that, so small
    // solver errors cannot change the outcome. Infinity leaves that limit out of the case.
    float breakForce, breakTorque;
    bool breaks;
};

class PhysicsJointFixedBreak : public ::testing::TestWithParam<BreakCase> {};

TEST_P(PhysicsJointFixedBreak, BreaksAtTheFirstStepOnlyWhenOverItsLimit) {
    const BreakCase& c = GetParam();
    JointScene s;
    Object& weight = s.Box("Weight", {0, 5, 0}, 2, vec3(0.5f));
    FixedJoint& joint = weight.AddComponent<FixedJoint>();
    joint.anchor = c.anchor;
    joint.breakForce = c.breakForce;
    joint.breakTorque = c.breakTorque;
    s.Step();
    EXPECT_EQ(joint.broken(), c.breaks);
    // A broken joint is no longer found on its object straight after the step, yet the reference
    // can still be read for broken(). The destroy is carried out at a flush, and this test makes
    // none before its scene ends. Later reads of the joint are kept to the cases that do not
    // break.
    EXPECT_EQ(weight.GetComponent<FixedJoint>() == nullptr, c.breaks);
    s.Step(9);
    if (!c.breaks) {
        // What it carries: the weight's pull, and its moment about an anchor beside the weight.
        const float weightForce = 2 * 9.81f;
        EXPECT_NEAR(joint.currentForce().y, weightForce, weightForce * 0.05f);
        // The moment arm is the horizontal distance from anchor to centre, so the anchor's y is
        // left out. An anchor at (-1, 0, 0) gives 19.6 N m, while one straight above, at (0, 0.25,
        // 0), gives none.
        EXPECT_NEAR(glm::length(joint.currentTorque()), weightForce * glm::length(vec3(c.anchor.x, 0, c.anchor.z)),
                    0.05f * weightForce);
    }
    s.Step(40);
    // By now 50 steps have run, one second, in which a free body falls about 4.9 m. The 3 m asked
    // for is far from both that and the 2 cm allowed to a joint that holds.
    float dropped = 5 - weight.transform().position().y;
    if (c.breaks) {
        EXPECT_GT(dropped, 3.0f);
    } else {
        EXPECT_LT(std::abs(dropped), 0.02f);
    }
}

// The last two rows put the anchor at the centre and have a limit of zero or below. NegativeTorque
// breaks although the weight has no moment there, so a limit below zero counts as exceeded even by
// no load.
INSTANTIATE_TEST_SUITE_P(, PhysicsJointFixedBreak,
                         ::testing::Values(BreakCase{"ForceBelowWeight", {0, 0.25f, 0}, 10, kInf, true},
                                           BreakCase{"ForceAboveWeight", {0, 0.25f, 0}, 40, kInf, false},
                                           BreakCase{"TorqueBelowMoment", {-1, 0, 0}, kInf, 10, true},
                                           BreakCase{"TorqueAboveMoment", {-1, 0, 0}, kInf, 40, false},
                                           BreakCase{"ZeroForce", {0, 0, 0}, 0, kInf, true},
                                           BreakCase{"NegativeTorque", {0, 0, 0}, kInf, -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Breaks a joint the way a hand lets go: its break force set to 0 in Update.
class LetGo : public Behaviour {
public:
    KW_COMPONENT(LetGo, Behaviour)
    bool release = false;
    // Written before the release below, so it tells what this frame's Update found on arriving,
    // not the result of its own change. The joint is looked up again each time and checked for
    // null, because release stays true after the joint has gone.
    bool jointSeenInUpdate = false;
    void Update() override {
        jointSeenInUpdate = GetComponent<FixedJoint>() != nullptr;
        if (release)
            if (auto* j = GetComponent<FixedJoint>()) j->breakForce = 0;
    }
};

TEST(PhysicsJointFixedAtRunTime, BreakForceZeroBreaksAtTheNextStepAndTheJointIsGoneAfterThatFrame) {
    JointScene s;
    s.physics.autoSimulation = true;
    InputState input;
    FrameLoop loop(s.world, input, nullptr);
    // The hook holds the scene by reference, so the scene has to outlive the loop, and it does
    // because it is declared first. Each frame below is given kStep of time, the length of one
    // physics step, which the frame by frame checks depend on.
    loop.fixedStepHooks.push_back([&] { s.physics.FixedStep(); });

    // A hand grabs a held ledge the way the ragdoll's hands do: a fixed joint added at run time.
    Object& ledge = s.Box("Ledge", {0, 3, 0}, 1, {2, 0.2f, 0.5f}, kIdentity, true);
    // The hand's top is at 2.8 and the ledge's underside at 2.9, so the two do not touch. What
    // keeps the hand up is the joint alone, not contact or friction.
    Object& hand = s.Box("Hand", {0, 2.7f, 0}, 1, vec3(0.2f));
    LetGo& letGo = hand.AddComponent<LetGo>();
    loop.RunFrame(kStep);
    FixedJoint& grip = hand.AddComponent<FixedJoint>();
    grip.breakForce = kInf;
    grip.connectedBody = ledge.GetComponent<Rigidbody>();
    Ref<FixedJoint> gripRef(grip);
    for (int frame = 0; frame < 20; ++frame) loop.RunFrame(kStep);
    EXPECT_NEAR(hand.transform().position().y, 2.7f, 0.02f) << "the grip holds the hand under the ledge";
    EXPECT_TRUE(letGo.jointSeenInUpdate);

    letGo.release = true;
    // The order within a frame is physics step, Update, then destroys. In this frame the step
    // still sees an infinite limit, and Update sets it to 0 afterwards. The next frame's step
    // breaks the joint, its Update finds none, and the Ref turns empty at the end of that frame.
    loop.RunFrame(kStep);
    EXPECT_TRUE(gripRef) << "set in Update, the break waits for the next physics step";
    EXPECT_NE(hand.GetComponent<FixedJoint>(), nullptr);

    loop.RunFrame(kStep);
    EXPECT_FALSE(letGo.jointSeenInUpdate) << "broken at the frame's physics step";
    EXPECT_FALSE(gripRef) << "and destroyed at the end of that frame";
    EXPECT_EQ(hand.GetComponent<FixedJoint>(), nullptr);

    for (int frame = 0; frame < 25; ++frame) loop.RunFrame(kStep);
    EXPECT_LT(hand.transform().position().y, 2.0f) << "the hand falls once let go";
}

TEST(PhysicsJointFixedAtRunTime, AJointToldToBreakWhileSwitchedOffBreaksWhenBackOn) {
    // An out-of-bounds reset switches a hand off, breaks its grip, and later switches it on again.
    JointScene s;
    Object& ledge = s.Box("Ledge", {0, 3, 0}, 1, {2, 0.2f, 0.5f}, kIdentity, true);
    Object& hand = s.Box("Hand", {0, 2.7f, 0}, 1, vec3(0.2f));
    FixedJoint& grip = hand.AddComponent<FixedJoint>();
    grip.connectedBody = ledge.GetComponent<Rigidbody>();
    s.Step(5);
    // The joint goes out of the simulation with its object but stays on it, so its fields can
    // still be written. The new limit of zero has to be kept until the hand is back, when the
    // first step must act on it.
    hand.SetActive(false);
    grip.breakForce = 0;
    s.Step(5);
    EXPECT_FALSE(grip.broken()) << "a switched-off joint takes no part in the steps";
    hand.SetActive(true);
    s.Step();
    EXPECT_TRUE(grip.broken());
    EXPECT_EQ(hand.GetComponent<FixedJoint>(), nullptr);
    s.Step(25);
    EXPECT_LT(hand.transform().position().y, 2.4f) << "never held again";
}

struct HoldCase {
    const char* name;
    vec3 anchor;
    quat rotation;
};

class PhysicsJointFixedToNothing : public ::testing::TestWithParam<HoldCase> {};

// Without a connected body the joint holds to the world at the pose it was made in. When the
// anchor lies beside the centre, the weight also tries to turn the box, so both place and rotation
// are checked after three seconds.
TEST_P(PhysicsJointFixedToNothing, HoldsTheBodyStillInSpace) {
    const HoldCase& c = GetParam();
    JointScene s;
    Object& box = s.Box("Box", {1, 4, -2}, 3, {1, 0.5f, 2}, c.rotation);
    box.AddComponent<FixedJoint>().anchor = c.anchor;
    s.Step(150);
    EXPECT_LT(glm::length(box.transform().position() - vec3(1, 4, -2)), 0.01f);
    EXPECT_LT(AngleBetween(box.transform().rotation(), c.rotation), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(, PhysicsJointFixedToNothing,
                         ::testing::Values(HoldCase{"AtItsCentre", {0, 0, 0}, kIdentity},
                                           HoldCase{"FromAbove", {0, 0.25f, 0}, Euler(0, 30, 0)},
                                           HoldCase{"FromTheSide", {0.5f, 0, 0}, Euler(20, 0, 45)}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 1 m beam of 20 kg held at one end by a fixed joint to the world: the default solver passes keep
// its far end within a few millimetres of level; a single pass lets it sag visibly.
TEST(PhysicsJointSolverIterations, TheDefaultHoldsALongLeverStiffAndFewerPassesLetItSag) {
    // Each call builds a scene of its own, so the two runs share nothing but the numbers. The
    // result is how far the free end, at x = 0.5 in the beam's own space, lies below its starting
    // height of 3 m.
    auto sag = [](int iterations) {
        JointScene s;
        Object& beam = s.Box("Beam", {0.5f, 3, 0}, 20, {1, 0.05f, 0.05f});
        FixedJoint& joint = beam.AddComponent<FixedJoint>();
        joint.anchor = {-0.5f, 0, 0};
        joint.solverIterations = iterations;
        s.Step(100);
        return 3 - beam.transform().TransformPoint(vec3(0.5f, 0, 0)).y;
    };
    const float stiff = sag(FixedJoint::kDefaultSolverIterations), soft = sag(1);
    EXPECT_LT(stiff, 0.005f);
    // Compared as a ratio, so that the test shows the pass count really reaches the solver. If
    // solverIterations were ignored, both runs would sag by the same amount and this would fail.
    EXPECT_GT(soft, 4 * stiff) << "one pass sags " << soft << " m, the default " << stiff << " m";
}

TEST(PhysicsJointFixedPlacement, TwoBodiesKeepTheirRelativePlacement) {
    JointScene s;
    // A kinematic carrier moved up and turned by its transform; the load follows as one piece.
    Object& carrier = s.Box("Carrier", {0, 3, 0}, 1, {1, 0.2f, 1}, kIdentity, true);
    Object& load = s.Box("Load", {0.8f, 2.5f, 0.3f}, 1, vec3(0.3f), Euler(0, 0, 30));
    FixedJoint& joint = load.AddComponent<FixedJoint>();
    joint.connectedBody = carrier.GetComponent<Rigidbody>();
    joint.anchor = {0, 0.15f, 0};
    s.Step();
    // The load's pose as seen from the carrier, taken once the joint has been through a step. If
    // both move as one piece this matrix stays the same wherever the carrier goes, so the later
    // one can be compared with it directly.
    mat4 relative = carrier.transform().worldToLocal() * load.transform().localToWorld();
    for (int i = 0; i < 100; ++i) {
        // The carrier moves by 5 mm and half a degree a step and ends 0.495 m higher, turned by
        // 49.5 degrees. Small steps let the joint pull the load along; a single large jump would
        // test something else.
        carrier.transform().SetPositionAndRotation(vec3(0, 3 + 0.005f * i, 0), Euler(0, 0.5f * i, 0));
        s.Step();
    }
    mat4 now = carrier.transform().worldToLocal() * load.transform().localToWorld();
    // Column 3 of a glm matrix is its translation, and the upper 3 by 3 part is the rotation, as
    // neither body is scaled.
    EXPECT_LT(glm::length(vec3(now[3]) - vec3(relative[3])), 0.03f);
    EXPECT_LT(AngleBetween(glm::quat_cast(glm::mat3(now)), glm::quat_cast(glm::mat3(relative))), 2.0f);
}

// ---------------------------------------------------------------- configurable joint

struct DriveCase {
    const char* name;
    quat start;
    quat target;
    bool withCarrier;  // connected to a kinematic body that turns after the joint is made
};

class PhysicsJointConfigurableDrive : public ::testing::TestWithParam<DriveCase> {};

TEST_P(PhysicsJointConfigurableDrive, TurnsTheBodyToItsTargetRotation) {
    const DriveCase& c = GetParam();
    JointScene s;
    Object& body = s.Box("Body", {0, 2, 0}, 1, vec3(1), c.start);
    ConfigurableJoint& joint = body.AddComponent<ConfigurableJoint>();
    quat carrierTurn = Euler(0, 40, 10);
    Object* carrier = nullptr;
    if (c.withCarrier) {
        carrier = &s.Box("Carrier", {0, 3, 0}, 1, vec3(0.5f), kIdentity, true);
        joint.connectedBody = carrier->GetComponent<Rigidbody>();
    }
    joint.slerpDrive = {100, 20, kInf};
    // The joint takes the pairing of body and carrier at this step, with the target still at its
    // default. Setting the target or turning the carrier earlier would mix them into the starting
    // pose that the expected rotation is measured from.
    s.Step();
    joint.targetRotation = c.target;
    if (carrier) carrier->transform().SetRotation(carrierTurn);
    s.Step(150);
    // With the default axes the target is the body's rotation from its start, in its own axes.
    quat expected = (c.withCarrier ? carrierTurn : kIdentity) * c.start * c.target;
    EXPECT_LT(AngleBetween(body.transform().rotation(), expected), 2.0f);
    // The anchor (the body's centre) stays where it was on the carrier, which turned about its own centre.
    vec3 anchor = c.withCarrier ? vec3(0, 3, 0) + carrierTurn * vec3(0, -1, 0) : vec3(0, 2, 0);
    EXPECT_LT(glm::length(body.transform().position() - anchor), 0.02f) << "linear axes stay locked";
}

INSTANTIATE_TEST_SUITE_P(
    , PhysicsJointConfigurableDrive,
    ::testing::Values(DriveCase{"Identity", Euler(0, 30, 0), kIdentity, false},
                      DriveCase{"Yaw", kIdentity, Euler(0, 90, 0), false},
                      DriveCase{"Combined", Euler(10, 0, 0), Euler(30, 60, 20), false},
                      DriveCase{"NearlyHalfATurn", kIdentity,
                                glm::angleAxis(Radians(170), glm::normalize(vec3(1, 1, 0))), false},
                      DriveCase{"FromATurnedStart", Euler(0, 45, 30), Euler(-40, 0, 0), false},
                      DriveCase{"RelativeToATurningCarrier", Euler(0, 0, 20), Euler(0, -60, 0), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsJointConfigurableDriveStrength, AStrongerSpringGetsCloserFaster) {
    // Each spring with the same (overdamped) damping ratio, so no row overshoots; error after 10 steps.
    const float springs[] = {10, 40, 160, 640};
    std::vector<float> errors;
    for (float k : springs) {
        JointScene s;
        s.physics.SetGravity({0, 0, 0});
        Object& body = s.Box("Body", {0, 2, 0}, 1, vec3(1));
        ConfigurableJoint& joint = body.AddComponent<ConfigurableJoint>();
        // A 1 kg unit cube has an inertia of 1/6, so critical damping is 2 * sqrt(k / 6), and the
        // factor 3 makes the ratio 1.5 for every spring. A damper that stayed the same would make
        // the stiffer springs overshoot, and the error after ten steps would no longer fall in
        // order.
        joint.slerpDrive = {k, 3 * std::sqrt(k / 6.0f), kInf};
        joint.targetRotation = Euler(0, 90, 0);
        s.Step(10);
        errors.push_back(AngleBetween(body.transform().rotation(), Euler(0, 90, 0)));
    }
    for (size_t i = 1; i < errors.size(); ++i) EXPECT_LT(errors[i], errors[i - 1] * 0.8f) << "spring " << springs[i];
    EXPECT_LT(errors.back(), 10.0f);
    EXPECT_GT(errors.front(), 40.0f);
}

TEST(PhysicsJointConfigurableDriveStrength, MaximumForceCapsTheDrive) {
    auto turnedAfterTenSteps = [](float maximumForce) {
        JointScene s;
        s.physics.SetGravity({0, 0, 0});
        Object& body = s.Box("Body", {0, 2, 0}, 1, vec3(1));
        body.GetComponent<Rigidbody>()->angularDrag = 0;
        ConfigurableJoint& joint = body.AddComponent<ConfigurableJoint>();
        // The spring is stiff enough to ask for far more than 1 N m over the whole short run. The
        // capped body is therefore pushed with the full cap all the time, which the bound worked
        // out below assumes.
        joint.slerpDrive = {2000, 50, maximumForce};
        joint.targetRotation = Euler(0, 90, 0);
        s.Step(10);
        return TurnAbout(kIdentity, body.transform().rotation(), kUp);
    };
    float free = turnedAfterTenSteps(kInf);
    float capped = turnedAfterTenSteps(1);
    EXPECT_GT(free, 60.0f);
    // 1 N m on a 1 kg unit cube (inertia 1/6) turns it at most 0.5 * 6 * 0.2^2 rad in 0.2 s.
    EXPECT_GT(capped, 1.0f);
    // The bound is 0.12 rad, about 6.9 degrees. Stepping at 0.02 s, with the speed updated before
    // the position, gives 6 * 0.02² * 55 = 0.132 rad, about 7.6 degrees, so the factor 1.15 leaves
    // room for that difference.
    EXPECT_LT(capped, Degrees(0.5f * 6 * 0.04f) * 1.15f);
    EXPECT_NEAR(turnedAfterTenSteps(0), 0.0f, 1e-4f) << "no force, no drive";
}

TEST(PhysicsJointConfigurableDriveStrength, FollowsATargetWrittenEveryStep) {
    JointScene s;
    Object& body = s.Box("Body", {0, 2, 0}, 2, {0.3f, 1, 0.3f});
    ConfigurableJoint& joint = body.AddComponent<ConfigurableJoint>();
    joint.anchor = {0, 0.5f, 0};  // hangs from its top, as a limb does
    joint.slerpDrive = {20000, 600, kInf};
    for (int i = 1; i <= 100; ++i) {
        // The target moves 0.6 degrees a step, 30 degrees per second, and ends at 60. The body is
        // still moving when it is measured, so the 6 degrees allowed cover its lag behind the
        // target. It starts unturned, so the target can be compared directly with its world
        // rotation.
        joint.targetRotation = Euler(0.6f * i, 0, 0);
        s.Step();
    }
    EXPECT_LT(AngleBetween(body.transform().rotation(), Euler(60, 0, 0)), 6.0f);
    EXPECT_TRUE(FinitePose(body.transform()));
}

// A hanging chain of limbs, each on a stiff drive toward a bend, as a ragdoll's limbs are.
struct ChainCase {
    const char* name;
    float spring, damper;
    float tolerance;  // degrees from each joint's target
};

class PhysicsJointConfigurableChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(PhysicsJointConfigurableChain, DrivesHoldAChainAtItsTargetsWithoutBlowingUp) {
    const ChainCase& c = GetParam();
    JointScene s;
    Object& root = s.Box("Root", {0, 5, 0}, 10, {0.6f, 0.4f, 0.3f}, kIdentity, true);
    std::vector<Object*> limbs;
    std::vector<ConfigurableJoint*> joints;
    Rigidbody* above = root.GetComponent<Rigidbody>();
    for (int i = 0; i < 4; ++i) {
        Object& limb = s.Box("Limb" + std::to_string(i), {0, 4.6f - 0.5f * i, 0}, 2, {0.15f, 0.45f, 0.15f});
        ConfigurableJoint& j = limb.AddComponent<ConfigurableJoint>();
        j.connectedBody = above;
        // Limb centres are 0.5 m apart and each anchor is 0.25 m above its centre, at 4.85, 4.35,
        // 3.85 and 3.35. Between two limbs, each 0.45 long, that is the middle of the 5 cm gap.
        j.anchor = {0, 0.25f, 0};
        j.slerpDrive = {c.spring, c.damper, kInf};
        limbs.push_back(&limb);
        joints.push_back(&j);
        // The next limb hangs from this one, so the load grows toward the root: the first joint
        // carries all four limbs, 8 kg, and the last only its own 2 kg.
        above = limb.GetComponent<Rigidbody>();
    }
    const quat bends[] = {Euler(20, 0, 0), Euler(-30, 0, 10), Euler(25, 15, 0), Euler(0, 0, -20)};
    // The joints are made while the chain hangs straight and unturned. Each start is therefore the
    // identity relative to the limb above, and a target can later be compared directly with the
    // relative rotation.
    s.Step();
    for (int i = 0; i < 4; ++i) joints[i]->targetRotation = bends[i];
    s.Step(150);
    quat parent = root.transform().rotation();
    for (int i = 0; i < 4; ++i) {
        // ASSERT ends the test at the first pose that is not finite, because the limbs further
        // down are measured against this one and would only repeat the failure.
        ASSERT_TRUE(FinitePose(limbs[i]->transform()));
        quat relative = glm::inverse(parent) * limbs[i]->transform().rotation();
        EXPECT_LT(AngleBetween(relative, bends[i]), c.tolerance) << "limb " << i;
        parent = limbs[i]->transform().rotation();
        EXPECT_LT(glm::length(limbs[i]->GetComponent<Rigidbody>()->angularVelocity()), 0.5f)
            << "limb " << i << " is at rest";
    }
}

// The tolerance follows the spring. A drive carries the moment of the bent limbs by staying a
// little off its target, so the row with a spring of 2000 is allowed twice the error of the stiff
// ones.
INSTANTIATE_TEST_SUITE_P(, PhysicsJointConfigurableChain,
                         ::testing::Values(ChainCase{"Standing", 20000, 600, 3},
                                           ChainCase{"Controller", 15000, 2000, 3}, ChainCase{"Medium", 2000, 600, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MotionCase {
    const char* name;
    int axis;  // 0, 1, 2: X, Y, Z
    JointMotion motion;
    float target;  // degrees, about the axis
    float stop;
};

class PhysicsJointConfigurableMotion : public ::testing::TestWithParam<MotionCase> {};

TEST_P(PhysicsJointConfigurableMotion, AngularAxesAreLockedLimitedOrFree) {
    const MotionCase& c = GetParam();
    JointScene s;
    s.physics.SetGravity({0, 0, 0});
    Object& body = s.Box("Body", {0, 2, 0}, 1, vec3(1));
    ConfigurableJoint& joint = body.AddComponent<ConfigurableJoint>();
    // Lets a row choose its axis by number. The fields keep their own names, so this order must
    // stay X, Y, Z to match both c.axis and the vector built from it below.
    JointMotion* motions[] = {&joint.angularXMotion, &joint.angularYMotion, &joint.angularZMotion};
    *motions[c.axis] = c.motion;
    // All limits are set in every row, so the free rows also prove that a limit is ignored unless
    // the motion is Limited: XFree goes to 80, past 40. X has separate low and high bounds, while
    // Y and Z have one that serves both ways, so YLimited with a target of -70 stops at -30.
    joint.lowAngularXLimit.min = -20;
    joint.highAngularXLimit.max = 40;
    joint.angularYLimit.max = 30;
    joint.angularZLimit.max = 50;
    vec3 axis(0);
    axis[c.axis] = 1;
    joint.targetRotation = glm::angleAxis(Radians(c.target), axis);
    joint.slerpDrive = {60, 10, kInf};
    s.Step(150);
    EXPECT_NEAR(TurnAbout(kIdentity, body.transform().rotation(), axis), c.stop, 2.5f);
}

INSTANTIATE_TEST_SUITE_P(, PhysicsJointConfigurableMotion,
                         ::testing::Values(MotionCase{"XFree", 0, JointMotion::Free, 80, 80},
                                           MotionCase{"XLocked", 0, JointMotion::Locked, 80, 0},
                                           MotionCase{"XLimitedHigh", 0, JointMotion::Limited, 80, 40},
                                           MotionCase{"XLimitedLow", 0, JointMotion::Limited, -80, -20},
                                           MotionCase{"YLimited", 1, JointMotion::Limited, -70, -30},
                                           MotionCase{"YLocked", 1, JointMotion::Locked, 70, 0},
                                           MotionCase{"ZLimited", 2, JointMotion::Limited, 80, 50},
                                           MotionCase{"ZFree", 2, JointMotion::Free, -80, -80}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LinearCase {
    const char* name;
    JointMotion motion;
    // A free fall of one second is 4.9 m, or about 5.0 when stepped at 0.02 s, and the Free row's
    // 4.5 to 5.2 leaves room for some drag. The Limited row has to end at linearLimit, 0.5 m, give
    // or take 3 cm.
    float minDrop, maxDrop;  // after one second under gravity
};

class PhysicsJointConfigurableLinear : public ::testing::TestWithParam<LinearCase> {};

TEST_P(PhysicsJointConfigurableLinear, LinearAxesAreLockedLimitedOrFree) {
    const LinearCase& c = GetParam();
    JointScene s;
    Object& body = s.Box("Body", {0, 5, 0}, 1, vec3(0.5f));
    ConfigurableJoint& joint = body.AddComponent<ConfigurableJoint>();
    // Only the vertical axis is changed. The checks on x and z show that freeing one axis leaves
    // the other two holding the body.
    joint.yMotion = c.motion;
    joint.linearLimit = 0.5f;
    s.Step(50);
    float drop = 5 - body.transform().position().y;
    EXPECT_GE(drop, c.minDrop);
    EXPECT_LE(drop, c.maxDrop);
    EXPECT_NEAR(body.transform().position().x, 0.0f, 0.01f);
    EXPECT_NEAR(body.transform().position().z, 0.0f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(, PhysicsJointConfigurableLinear,
                         ::testing::Values(LinearCase{"Locked", JointMotion::Locked, -0.01f, 0.01f},
                                           LinearCase{"Limited", JointMotion::Limited, 0.47f, 0.53f},
                                           LinearCase{"Free", JointMotion::Free, 4.5f, 5.2f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- frames and rebuilding

TEST(PhysicsJointFrames, TheAnchorIsALocalPointWithTheObjectsScale) {
    JointScene s;
    s.physics.SetGravity({0, 0, 0});
    // Built by hand and not with Box, because the scale has to be set before the object is first
    // enabled.
    Object& wheel = s.world.CreateObject("Wheel");
    wheel.SetActive(false);
    wheel.transform().SetPosition({0, 2, 0});
    wheel.transform().SetLocalScale(vec3(2));
    wheel.AddComponent<BoxCollider>();
    wheel.AddComponent<Rigidbody>();
    wheel.SetActive(true);
    HingeJoint& hinge = wheel.AddComponent<HingeJoint>();
    // Multiplied by the scale of 2 this is 1 m, which puts the pivot at (1, 2, 0). If the scale
    // were left out, the pivot would be at 0.5 and the centre would circle at the wrong distance.
    hinge.anchor = {0.5f, 0, 0};  // one metre from the centre in the world
    hinge.axis = {0, 1, 0};
    hinge.useMotor = true;
    hinge.motor = {90, 100, false};
    const vec3 pivot(1, 2, 0);
    s.Step(50);
    vec3 centre = wheel.transform().position();
    EXPECT_NEAR(glm::length(centre - pivot), 1.0f, 0.01f) << "the centre circles the anchor";
    // After about 90 degrees on a circle of 1 m the centre is about 1.41 m from its start. More
    // than 1 m means a turn of over 60 degrees, which rules out a wheel that merely stayed at the
    // right distance.
    EXPECT_GT(glm::length(centre - vec3(0, 2, 0)), 1.0f) << "and has gone round by about 90 degrees";
}

TEST(PhysicsJointFrames, ChangingTheConnectedBodyMakesTheJointAgain) {
    JointScene s;
    Object& first = s.Box("First", {-2, 4, 0}, 1, vec3(0.5f), kIdentity, true);
    Object& second = s.Box("Second", {2, 4, 0}, 1, vec3(0.5f), kIdentity, true);
    Object& load = s.Box("Load", {0, 3, 0}, 1, vec3(0.5f));
    FixedJoint& joint = load.AddComponent<FixedJoint>();
    joint.connectedBody = first.GetComponent<Rigidbody>();
    s.Step(5);
    joint.connectedBody = second.GetComponent<Rigidbody>();
    // A step between the change and the first movement lets the joint be made again while the load
    // is still one metre below the second body. Moving the bodies first would build that movement
    // into the new placement.
    s.Step();
    for (int i = 1; i <= 50; ++i) {
        // The two bodies go opposite ways, to heights 3 and 5, so the load's end tells which one
        // it follows: 4 for the second, 2 for the first. A joint still tied to both would pull it
        // off these values.
        first.transform().SetPosition({-2, 4 - 0.02f * i, 0});
        second.transform().SetPosition({2, 4 + 0.02f * i, 0});
        s.Step();
    }
    EXPECT_NEAR(load.transform().position().y, 4.0f, 0.03f) << "carried up with the second body, one metre below it";
    EXPECT_NEAR(load.transform().position().x, 0.0f, 0.03f);
}

// ---------------------------------------------------------------- bodies that go away

enum class Kind { Fixed, Hinge, Configurable };

Joint& AddJoint(Object& o, Kind kind) {
    switch (kind) {
        case Kind::Fixed: return o.AddComponent<FixedJoint>();
        case Kind::Hinge: return o.AddComponent<HingeJoint>();
        case Kind::Configurable: return o.AddComponent<ConfigurableJoint>();
    }
    // Reached only by a value outside the enum; it gives the function a result on every path, as
    // the switch has no default.
    return o.AddComponent<FixedJoint>();
}

struct GoneCase {
    const char* name;
    Kind kind;
    bool wholeObject;  // destroy the connected object, or only its Rigidbody
    bool flushFirst;   // the destroy is carried out before the step, or only asked for
};

class PhysicsJointConnectedDestroyed : public ::testing::TestWithParam<GoneCase> {};

TEST_P(PhysicsJointConnectedDestroyed, BreaksWithoutCrashingAndStopsConstraining) {
    const GoneCase& c = GetParam();
    JointScene s;
    Object& ceiling = s.Box("Ceiling", {0, 6, 0}, 1, {2, 0.2f, 2}, kIdentity, true);
    Object& weight = s.Box("Weight", {0, 5, 0}, 1, vec3(0.4f));
    Joint& joint = AddJoint(weight, c.kind);
    joint.connectedBody = ceiling.GetComponent<Rigidbody>();
    // One metre above the weight is the ceiling's centre, so the hinge and configurable cases hang
    // straight below their anchor and do not swing while they are held.
    joint.anchor = {0, 1, 0};
    Ref<Joint> ref(joint);
    s.Step(10);
    EXPECT_NEAR(weight.transform().position().y, 5.0f, 0.05f) << "held while the ceiling is there";

    if (c.wholeObject)
        s.world.Destroy(ceiling);
    else
        s.world.Destroy(*ceiling.GetComponent<Rigidbody>());
    if (c.flushFirst) s.world.FlushDestroys();
    // With flushFirst off, the body is still there but already asked to go, and the step has to
    // notice that by itself. With it on, the body is gone before the step. Both ways must break
    // the joint here, and the flush after it then removes the joint.
    s.Step();
    s.world.FlushDestroys();
    EXPECT_FALSE(ref) << "the joint broke and was removed";
    // Asks for the base type, so one check serves all three kinds of joint.
    EXPECT_EQ(weight.GetComponent<Joint>(), nullptr);
    s.Step(49);
    EXPECT_LT(weight.transform().position().y, 2.0f) << "nothing holds the weight any more";
    EXPECT_TRUE(FinitePose(weight.transform()));
    // The steps go on long after the body has gone, so a count of one also shows that the warning
    // is not repeated.
    EXPECT_EQ(CountLines(s.log, LogLevel::Warning, "connected body was destroyed"), 1);
}

INSTANTIATE_TEST_SUITE_P(, PhysicsJointConnectedDestroyed,
                         ::testing::Values(GoneCase{"FixedObjectFlushed", Kind::Fixed, true, true},
                                           GoneCase{"FixedObjectAskedOnly", Kind::Fixed, true, false},
                                           GoneCase{"HingeBodyFlushed", Kind::Hinge, false, true},
                                           GoneCase{"ConfigurableObjectFlushed", Kind::Configurable, true, true},
                                           GoneCase{"ConfigurableBodyAskedOnly", Kind::Configurable, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsJointOwnBody, ADisabledBodyDropsTheJointAndItComesBackWithIt) {
    JointScene s;
    Object& weight = s.Box("Weight", {0, 5, 0}, 1, vec3(0.4f));
    FixedJoint& joint = weight.AddComponent<FixedJoint>();
    Rigidbody& rb = *weight.GetComponent<Rigidbody>();
    s.Step(5);
    // Only the body is switched off, not the object or the joint. The joint must neither break nor
    // report a lost body, and it must take hold again by itself once the body is back.
    rb.SetEnabled(false);
    s.Step(5);
    rb.SetEnabled(true);
    s.Step(50);
    EXPECT_FALSE(joint.broken());
    EXPECT_NEAR(weight.transform().position().y, 5.0f, 0.02f) << "held again where it was when the body came back";
}

TEST(PhysicsJointTeardown, PhysicsEndingBeforeTheWorldLeavesNoConstraintBehind) {
    // The usual declaration order (world, then physics) ends the physics first, joints still enabled.
    auto world = std::make_unique<World>();
    auto physics = std::make_unique<PhysicsWorld>(*world);
    physics->autoSimulation = false;
    Object& a = world->CreateObject("A");
    a.AddComponent<BoxCollider>();
    a.AddComponent<Rigidbody>();
    Object& b = world->CreateObject("B");
    b.transform().SetPosition({0, -1.5f, 0});
    b.AddComponent<BoxCollider>();
    b.AddComponent<Rigidbody>();
    // The three joints cover both ways of being tied: b to a, and each of a and b to the world.
    // There is nothing to EXPECT at the end; the test passes if physics, and then the world with
    // its joints still on, end without a crash.
    b.AddComponent<HingeJoint>().connectedBody = a.GetComponent<Rigidbody>();
    a.AddComponent<FixedJoint>();
    b.AddComponent<ConfigurableJoint>().slerpDrive = {100, 10, kInf};
    for (int i = 0; i < 5; ++i) physics->Simulate(kStep);
    physics.reset();
    world.reset();
}

// ---------------------------------------------------------------- bad input

class PhysicsJointWithoutBody : public ::testing::TestWithParam<Kind> {};

TEST_P(PhysicsJointWithoutBody, LogsOneErrorNamingTheObjectAndDoesNothing) {
    JointScene s;
    Object& parent = s.world.CreateObject("Rig");
    Object& o = s.world.CreateObject("Loose", &parent.transform());
    Joint& joint = AddJoint(o, GetParam());
    Object& other = s.Box("Other", {0, 1, 0});
    // The connected body is a good one, so the missing Rigidbody on the joint's own object is the
    // only thing wrong. In 0.4 s the other body falls about 0.8 m from its height of 1, which
    // would not happen if the joint had pinned it to something.
    joint.connectedBody = other.GetComponent<Rigidbody>();
    s.Step(20);
    EXPECT_EQ(CountLines(s.log, LogLevel::Error, "/Rig/Loose"), 1);
    EXPECT_TRUE(s.log.HasError({"/Rig/Loose", "Rigidbody"}));
    EXPECT_FALSE(joint.broken());
    EXPECT_LT(other.transform().position().y, 0.5f) << "the other body falls freely";
}

std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
    const char* names[] = {"Fixed", "Hinge", "Configurable"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(, PhysicsJointWithoutBody, ::testing::Values(Kind::Fixed, Kind::Hinge, Kind::Configurable),
                         KindName);

struct BadCase {
    const char* name;
    Kind kind;
    // Runs on the joint that AddJoint made for the row's kind. The static_cast in a row is valid
    // only while that kind names the same class, so the two have to be changed together.
    std::function<void(Joint&)> spoil;
    const char* complaint;  // part of the one error logged
    // When true, only the bad setting is dropped and the joint goes on holding. When false, the
    // place is not checked at all, because the anchor or the connected body itself cannot be used.
    bool holds;             // whether the joint still holds the body at its place
};

class PhysicsJointBadValues : public ::testing::TestWithParam<BadCase> {};

TEST_P(PhysicsJointBadValues, GiveOneErrorAndNeverANaNPose) {
    const BadCase& c = GetParam();
    JointScene s;
    Object& body = s.Box("Body", {0, 3, 0}, 1, vec3(0.5f), Euler(0, 10, 0));
    Joint& joint = AddJoint(body, c.kind);
    // Set before the row spoils the joint, so that the NaNAnchor row can overwrite it. Being above
    // the centre, it lets a hinge hang at rest, which keeps the height of 3 a fair check for every
    // kind that holds.
    joint.anchor = {0, 0.25f, 0};
    c.spoil(joint);
    s.Step(50);
    EXPECT_TRUE(FinitePose(body.transform()));
    // The bad value stays in place through all 50 steps, so a joint that complained at each one
    // would fail this count.
    EXPECT_EQ(CountLines(s.log, LogLevel::Error, c.complaint), 1) << "one error mentioning '" << c.complaint << "'";
    EXPECT_TRUE(s.log.HasError({"/Body"}));
    if (c.holds) {
        EXPECT_NEAR(body.transform().position().y, 3.0f, 0.05f);
    }
    EXPECT_FALSE(joint.broken());
}

INSTANTIATE_TEST_SUITE_P(
    , PhysicsJointBadValues,
    ::testing::Values(BadCase{"HingeMotor", Kind::Hinge,
                              [](Joint& j) {
                                  auto& h = static_cast<HingeJoint&>(j);
                                  h.useMotor = true;
                                  h.motor = {kNaN, 10, false};
                              },
                              "motor", true},
                      BadCase{"HingeLimits", Kind::Hinge,
                              [](Joint& j) {
                                  auto& h = static_cast<HingeJoint&>(j);
                                  h.useLimits = true;
                                  h.limits = {kNaN, 30, 0};
                              },
                              "limits", true},
                      BadCase{"HingeSpring", Kind::Hinge,
                              [](Joint& j) {
                                  auto& h = static_cast<HingeJoint&>(j);
                                  h.useSpring = true;
                                  h.spring = {10, kNaN, 0};
                              },
                              "spring", true},
                      BadCase{"BreakForce", Kind::Fixed, [](Joint& j) { j.breakForce = kNaN; }, "breakForce", true},
                      BadCase{"ZeroAxis", Kind::Hinge, [](Joint& j) { j.axis = vec3(0); }, "axis", true},
                      BadCase{"NaNAnchor", Kind::Fixed, [](Joint& j) { j.anchor = vec3(kNaN, 0, 0); }, "anchor", false},
                      BadCase{"TargetRotation", Kind::Configurable,
                              [](Joint& j) {
                                  auto& cj = static_cast<ConfigurableJoint&>(j);
                                  cj.slerpDrive = {100, 10, kInf};
                                  cj.targetRotation = quat(kNaN, 0, 0, 0);
                              },
                              "targetRotation", true},
                      BadCase{"Drive", Kind::Configurable,
                              [](Joint& j) {
                                  static_cast<ConfigurableJoint&>(j).slerpDrive = {kNaN, 10, kInf};
                              },
                              "slerpDrive", true},
                      BadCase{"AngularLimits", Kind::Configurable,
                              [](Joint& j) {
                                  auto& cj = static_cast<ConfigurableJoint&>(j);
                                  cj.angularXMotion = JointMotion::Limited;
                                  cj.highAngularXLimit.max = kNaN;
                              },
                              "angular limits", true},
                      BadCase{"OwnBodyConnected", Kind::Configurable,
                              [](Joint& j) { j.connectedBody = j.GetComponent<Rigidbody>(); }, "own Rigidbody", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- scene files

class PhysicsJointScene : public ::testing::Test {
protected:
    void SetUp() override {
        // The component types named in the scenes below are registered before any scene is read.
        RegisterJointTypes();
        Registry::Get().Of<Rigidbody>();
        Registry::Get().Of<BoxCollider>();
        physics.autoSimulation = false;
    }
    void TearDown() override {
        for (const SceneRecord& sr : world.scenes())
            for (Object* root : sr.roots) world.Destroy(*root);
        world.FlushDestroys();
    }
    // The text is placed inside the array of objects, so callers pass one or more JSON objects
    // separated by commas. Each call writes the same scene again, and errors may be null when the
    // caller only needs the result.
    bool Load(const std::string& objects, ContentErrors* errors = nullptr) {
        files.Write("scenes/joints.json", R"({"format": "keyway-scene/1", "objects": [)" + objects + "]}");
        return scenes.LoadScenePath("scenes/joints.json", 3, errors);
    }

    // The order of these members is the order they need each other: content takes the root of
    // files, and scenes takes world and content. They end in reverse, so nothing outlives what it
    // was built on.
    test::TempContent files;
    World world;
    PhysicsWorld physics{world};
    Content content{files.root()};
    SceneManager scenes{world, content};
};

TEST_F(PhysicsJointScene, JointsAndTheirRecordsLoadAndWork) {
    ASSERT_TRUE(Load(R"(
        {"id": "frame", "name": "Frame", "position": [0, 3, 0],
         "components": [{"type": "BoxCollider", "size": [1, 0.2, 1]}, {"type": "Rigidbody", "isKinematic": true}]},
        {"id": "rotor", "name": "Rotor", "position": [0, 2, 0],
         "components": [{"type": "BoxCollider", "size": [3, 0.2, 0.2]}, {"type": "Rigidbody", "mass": 4},
                        {"type": "HingeJoint", "connectedBody": "#frame", "anchor": [0, 0.5, 0], "axis": [0, 1, 0],
                         "useMotor": true, "motor": {"targetVelocity": 90, "force": 80, "freeSpin": true},
                         "useLimits": true, "limits": {"min": 0, "max": 350, "bounciness": 0.1},
                         "spring": {"spring": 5, "damper": 1, "targetPosition": 30}}]},
        {"id": "limb", "name": "Limb", "position": [3, 2, 0],
         "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"},
                        {"type": "ConfigurableJoint", "angularXMotion": "Limited", "xMotion": 0,
                         "lowAngularXLimit": {"min": -10}, "highAngularXLimit": {"max": 70},
                         "slerpDrive": {"positionSpring": 2000, "positionDamper": 600, "maximumForce": 100},
                         "secondaryAxis": [0, 0, 1]}]},
        {"id": "hand", "name": "Hand", "position": [-3, 2, 0],
         "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"},
                        {"type": "FixedJoint", "breakForce": 100, "breakTorque": 50, "enableCollision": true}]})"));
    // The lookups from here on are dereferenced without a check, which is why the load above is an
    // ASSERT: after a failed load they would have nothing to point to.
    Object& rotor = *world.FindPath("/Rotor");
    HingeJoint& hinge = *rotor.GetComponent<HingeJoint>();
    EXPECT_EQ(hinge.connectedBody.Get(), world.FindPath("/Frame")->GetComponent<Rigidbody>());
    EXPECT_EQ(hinge.anchor, vec3(0, 0.5f, 0));
    EXPECT_FLOAT_EQ(hinge.motor.targetVelocity, 90);
    EXPECT_FLOAT_EQ(hinge.motor.force, 80);
    EXPECT_TRUE(hinge.motor.freeSpin);
    EXPECT_FLOAT_EQ(hinge.limits.max, 350);
    EXPECT_FLOAT_EQ(hinge.limits.bounciness, 0.1f);
    EXPECT_FLOAT_EQ(hinge.spring.targetPosition, 30);
    // The scene gives a spring record but no useSpring, so filling in the record must not switch
    // the spring on.
    EXPECT_FALSE(hinge.useSpring);
    ConfigurableJoint& limb = *world.FindPath("/Limb")->GetComponent<ConfigurableJoint>();
    EXPECT_EQ(limb.angularXMotion, JointMotion::Limited);
    // Written as the number 0 in the scene, while angularXMotion is written as the name "Limited",
    // so the two checks cover both ways of giving a motion.
    EXPECT_EQ(limb.xMotion, JointMotion::Locked);
    EXPECT_FLOAT_EQ(limb.lowAngularXLimit.min, -10);
    EXPECT_FLOAT_EQ(limb.highAngularXLimit.max, 70);
    EXPECT_FLOAT_EQ(limb.slerpDrive.positionSpring, 2000);
    EXPECT_FLOAT_EQ(limb.slerpDrive.maximumForce, 100);
    EXPECT_EQ(limb.secondaryAxis, vec3(0, 0, 1));
    FixedJoint& hand = *world.FindPath("/Hand")->GetComponent<FixedJoint>();
    EXPECT_FLOAT_EQ(hand.breakForce, 100);
    EXPECT_FLOAT_EQ(hand.breakTorque, 50);
    EXPECT_TRUE(hand.enableCollision);

    for (int i = 0; i < 50; ++i) physics.Simulate(kStep);
    // The rotor reaches 90 degrees per second within the first few steps and turns about 90
    // degrees in the second simulated, so its upper limit of 350 does not come into play.
    EXPECT_NEAR(hinge.velocity(), 90, 3) << "the loaded motor turns the rotor";
    EXPECT_NEAR(rotor.transform().position().y, 2.0f, 0.02f) << "hanging from the frame";
    EXPECT_FALSE(hand.broken()) << "a 1 kg hand is well under its break force";
    EXPECT_NEAR(world.FindPath("/Hand")->transform().position().y, 2.0f, 0.02f);
}

TEST_F(PhysicsJointScene, ABadRecordFieldIsALoadErrorNamingIt) {
    ContentErrors errors;
    // The motor has one good field and one it does not know, "speed". The whole load has to fail,
    // the message has to name the field, and the object must not be left in the world.
    EXPECT_FALSE(Load(R"({"id": "r", "name": "R", "components": [{"type": "Rigidbody"},
        {"type": "HingeJoint", "motor": {"targetVelocity": 10, "speed": 3}}]})",
                      &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(Describe(errors).find("speed"), std::string::npos) << Describe(errors);
    EXPECT_EQ(world.FindPath("/R"), nullptr) << "nothing of a bad file is loaded";
}

}  // namespace
}  // namespace kw
