// Trigger and collision callbacks: who hears them, when, and with what.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

#include "tests/physics/PhysicsTestSupport.h"

namespace kw {
namespace {

using test::EventLog;
using test::EveryStep;
using test::PhysicsScene;
using Events = std::vector<std::string>;

// Plays small scenes step by step and compares the callbacks recorded by EventLog components with
// the ones expected, so a missing, repeated or misordered event fails. Tests build colliders,
// attach a log to the sides they care about, run steps, then read strings made of "enter", "exit"
// or "hit" and the other object's name. Parameterised suites feed ways of moving, ways of leaving
// and drop heights through one shared body each. Logs go on before the steps they are to record,
// and the step counts follow from a step of 0.02 s, so changing speeds, sizes or positions means
// recounting them.
enum class MoverKind { Capsule, Dynamic, Kinematic };

struct MoverCase {
    // Also becomes the test's name suffix through the lambda at the instantiation, so it has to be
    // unique in its table and made of letters and digits.
    const char* name;
    MoverKind kind;
};

// gtest prints a failing parameter through this; without it the struct would show up as raw bytes.
std::ostream& operator<<(std::ostream& os, const MoverCase& c) { return os << c.name; }

// Something that moves along X at 2 m/s from x = -3, in the air (no gravity).
Object& Mover(PhysicsScene& s, MoverKind kind) {
    if (kind == MoverKind::Capsule) {
        CharacterCapsule& c = s.Character("Mover", vec3(-3, 0, 0), 0.4f, 1.6f);
        // Centred on its position, the capsule reaches 0.4 m ahead, just as the 0.8 m boxes do, so
        // one set of step counts fits the three kinds.
        c.center = vec3(0);
        // A step of 0.02 s makes 0.04 m the same 2 m/s that the dynamic body gets as a velocity.
        // The callback keeps a reference to the capsule, which therefore has to live as long as
        // the scene is stepped.
        EveryStep(s, [&c] { c.Move(vec3(0.04f, 0, 0)); });
        return c.object();
    }
    Rigidbody& r = s.DynamicBox("Mover", vec3(-3, 0, 0), vec3(0.8f));
    // With gravity on, a dynamic body would drop several metres during the 1.4 s it needs to get
    // inside, and miss the 2 m high volume.
    r.useGravity = false;
    if (kind == MoverKind::Dynamic) {
        r.SetVelocity(vec3(2, 0, 0));
    } else {
        // The kinematic body is carried by writing its transform each step, which tests that
        // triggers notice movement that comes from no velocity set on the body.
        r.isKinematic = true;
        Transform& t = r.transform();
        EveryStep(s, [&t] { t.SetPosition(t.position() + vec3(0.04f, 0, 0)); });
    }
    return r.object();
}

class PhysicsTriggerMovers : public ::testing::TestWithParam<MoverCase> {};

// Both logs are compared as whole lists after each stage, so a repeated "enter" while the mover is
// still inside fails as surely as a missing one.
TEST_P(PhysicsTriggerMovers, EnterAndLeaveReachBothSidesOnce) {
    PhysicsScene s;
    Object& volume = s.Trigger("Volume", vec3(0, 0, 0), vec3(2, 2, 2));
    auto& volumeLog = volume.AddComponent<EventLog>();
    Object& mover = Mover(s, GetParam().kind);
    auto& moverLog = mover.AddComponent<EventLog>();

    // -3 to -1.4 (its front reaches the volume at x = -1 + half its size): outside all along.
    s.Steps(30);
    // After 30 steps the centre is at -3 + 30 * 0.04 = -1.8 and the front at -1.4, still 0.4 m
    // short of the volume's face at x = -1.
    EXPECT_EQ(volumeLog.events, Events{});
    s.Steps(40);  // at -0.2: inside
    EXPECT_EQ(volumeLog.events, Events{"enter Mover"});
    EXPECT_EQ(moverLog.events, Events{"enter Volume"});
    // 130 steps in all: -3 + 130 * 0.04 = 2.2, which puts the rear at 1.8, well past the far face
    // at x = 1.
    s.Steps(60);  // at 2.2: out the other side
    EXPECT_EQ(volumeLog.events, (Events{"enter Mover", "exit Mover"}));
    EXPECT_EQ(moverLog.events, (Events{"enter Volume", "exit Volume"}));
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsTriggerMovers,
                         ::testing::Values(MoverCase{"CharacterCapsule", MoverKind::Capsule},
                                           MoverCase{"DynamicBody", MoverKind::Dynamic},
                                           MoverCase{"KinematicBody", MoverKind::Kinematic}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ways for something inside a volume to stop being there without moving.
struct LeaveCase {
    const char* name;
    bool volumeSide;  // done to the volume instead of the visitor
    // Receives the volume or the visitor, as volumeSide says, and runs between two steps, never
    // inside a callback.
    std::function<void(World&, Object&)> act;
    bool visitorHears;  // the visitor's own behaviours still get the callback
};

std::ostream& operator<<(std::ostream& os, const LeaveCase& c) { return os << c.name; }

class PhysicsTriggerLeave : public ::testing::TestWithParam<LeaveCase> {};

// The object acted on is the target, the one left alone is the other. The other side must hear
// exactly one exit after a single step, whatever was done to the target; the target's own log is
// compared only where the row says so.
TEST_P(PhysicsTriggerLeave, DeliversTheLeaveByTheNextStep) {
    const LeaveCase& lc = GetParam();
    PhysicsScene s;
    Object& volume = s.Trigger("Volume", vec3(0), vec3(4));
    auto& volumeLog = volume.AddComponent<EventLog>();
    Rigidbody& visitor = s.DynamicBox("Visitor", vec3(0), vec3(1));
    // Keeps the visitor at the volume's centre, so the action under test is the sole reason for a
    // leave.
    visitor.useGravity = false;
    auto& visitorLog = visitor.object().AddComponent<EventLog>();
    s.Steps(2);
    // An assertion rather than an expectation: without the enter, the later exit checks would mean
    // nothing.
    ASSERT_EQ(volumeLog.events, Events{"enter Visitor"});

    Object& target = lc.volumeSide ? volume : visitor.object();
    EventLog& targetLog = lc.volumeSide ? volumeLog : visitorLog;
    EventLog& otherLog = lc.volumeSide ? visitorLog : volumeLog;
    const std::string otherName = lc.volumeSide ? "Visitor" : "Volume";
    // Taken as plain strings before the action, so the expected text does not depend on an object
    // that may have been destroyed.
    const std::string targetName = lc.volumeSide ? "Volume" : "Visitor";
    // Drops the enter events, leaving the lists below to hold only what the action caused.
    targetLog.events.clear();
    otherLog.events.clear();
    lc.act(s.world, target);
    s.Steps(1);
    EXPECT_EQ(otherLog.events, Events{"exit " + targetName});
    // The log read here is that of the object acted on, so in the volumeSide rows the flag covers
    // the volume's own behaviours. Rows that deactivate or destroy the whole object pass false,
    // and their target's log is not read after the action.
    if (lc.visitorHears) {
        EXPECT_EQ(targetLog.events, Events{"exit " + otherName});
    }
    // Five more steps would expose a leave that is sent again on each step while the pair stays
    // apart.
    s.Steps(5);
    EXPECT_EQ(otherLog.events, Events{"exit " + targetName}) << "once";
}

void DisableCollider(World&, Object& o) { o.GetComponent<Collider>()->SetEnabled(false); }
void Deactivate(World&, Object& o) { o.SetActive(false); }
void DestroyObject(World& w, Object& o) { w.Destroy(o); }
// Destroys the collider component alone. The object and its EventLog stay, which is why this row
// still expects the target to hear the exit.
void DestroyCollider(World& w, Object& o) { w.Destroy(*o.GetComponent<Collider>()); }
// Two reasons to leave within one gap between steps; the other side must still get a single exit.
void DeactivateThenDestroy(World& w, Object& o) {
    o.SetActive(false);
    w.Destroy(o);
}

// The volume's rows repeat two of the visitor's actions from the other side, to show that the
// leave does not depend on which of the pair goes away.
INSTANTIATE_TEST_SUITE_P(Physics, PhysicsTriggerLeave,
                         ::testing::Values(LeaveCase{"VisitorColliderDisabled", false, DisableCollider, true},
                                           LeaveCase{"VisitorDeactivated", false, Deactivate, false},
                                           LeaveCase{"VisitorDestroyed", false, DestroyObject, false},
                                           LeaveCase{"VisitorColliderDestroyed", false, DestroyCollider, true},
                                           LeaveCase{"VisitorDeactivatedThenDestroyed", false, DeactivateThenDestroy,
                                                     false},
                                           LeaveCase{"VolumeColliderDisabled", true, DisableCollider, true},
                                           LeaveCase{"VolumeDestroyed", true, DestroyObject, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Being off between steps must not count as a leave: ten off-and-on switches have to end with the
// one enter from the first overlap and no exit.
TEST(PhysicsTrigger, SwitchingAColliderOffAndOnBetweenStepsIsNoEvent) {
    PhysicsScene s;
    Object& volume = s.Trigger("Volume", vec3(0), vec3(4));
    auto& log = volume.AddComponent<EventLog>();
    CharacterCapsule& c = s.Character("Walker", vec3(0), 0.4f, 1.6f);
    std::vector<Collider*> found;
    // A probe that switches its own collider off around a query, every step.
    EveryStep(s, [&] {
        c.SetEnabled(false);
        // Triggers are ignored, so the surrounding volume cannot appear in the result. The
        // walker's collider is off at this moment, which leaves nothing to find; had SetEnabled
        // waited for the next step, the walker would find itself.
        s.physics.OverlapSphere(c.transform().position(), 0.5f, found, kAllLayers, QueryTriggers::Ignore);
        c.SetEnabled(true);
    });
    s.Steps(10);
    EXPECT_EQ(log.events, Events{"enter Walker"});
    EXPECT_TRUE(found.empty()) << "its own collider was off during the query";
}

// Wall and Other both lie inside Volume and overlap each other, covering trigger against solid and
// trigger against trigger. None of the three has a Rigidbody or is a character, and that alone
// keeps the logs empty.
TEST(PhysicsTrigger, TwoStaticCollidersNeverReport) {
    PhysicsScene s;
    Object& volume = s.Trigger("Volume", vec3(0), vec3(4));
    auto& log = volume.AddComponent<EventLog>();
    Object& wall = s.Box("Wall", vec3(0), vec3(1));
    wall.AddComponent<EventLog>();
    Object& other = s.Trigger("Other", vec3(0.5f, 0, 0), vec3(1));
    other.AddComponent<EventLog>();
    s.Steps(5);
    EXPECT_EQ(log.events, Events{});
    EXPECT_EQ(wall.GetComponent<EventLog>()->events, Events{});
    EXPECT_EQ(other.GetComponent<EventLog>()->events, Events{});
}

// An event on a child collider goes to the child's object and to the body above it, while the
// volume hears the child's name and not the body's. Each child enters on its own, so the body
// hears one enter per child.
TEST(PhysicsTrigger, ABodysChildCollidersReportToTheChildAndTheBody) {
    PhysicsScene s;
    Object& volume = s.Trigger("Volume", vec3(3, 0, 0), vec3(1, 4, 4));
    auto& volumeLog = volume.AddComponent<EventLog>();
    Object& body = s.world.CreateObject("Body");
    Rigidbody& rb = body.AddComponent<Rigidbody>();
    rb.useGravity = false;
    auto& bodyLog = body.AddComponent<EventLog>();
    Object& arm = s.Box("Arm", vec3(1, 0, 0), vec3(1), &body.transform());
    auto& armLog = arm.AddComponent<EventLog>();
    // A trigger child rides with the body too.
    Object& sensor = s.Box("Sensor", vec3(-2, 0, 0), vec3(0.5f), &body.transform());
    sensor.GetComponent<BoxCollider>()->isTrigger = true;
    auto& sensorLog = sensor.AddComponent<EventLog>();
    s.Steps(1);
    // The arm has no Rigidbody of its own, so it must have been attached to the one on its parent.
    // The routing checked below rests on this.
    ASSERT_EQ(arm.GetComponent<Collider>()->attachedRigidbody(), &rb);
    rb.SetVelocity(vec3(0, 0, 0));
    // Setting the velocity anew each step holds the body at 2 m/s, so its position stays 0.04 m
    // times the steps taken.
    EveryStep(s, [&] { rb.SetVelocity(vec3(2, 0, 0)); });
    s.Steps(45);  // the arm (at body + 1) reaches the volume at x = 2.5
    // 45 steps bring the body to x = 1.8 and the arm's centre to 2.8. The arm spans 2.3 to 3.3,
    // across the volume's face at 2.5, while the sensor is only at -0.2.
    EXPECT_EQ(volumeLog.events, Events{"enter Arm"});
    EXPECT_EQ(armLog.events, Events{"enter Volume"});
    EXPECT_EQ(bodyLog.events, Events{"enter Volume"});
    EXPECT_EQ(sensorLog.events, Events{}) << "the sensor is 3 m behind the arm";
    s.Steps(80);
    // After 125 steps the body is at x = 5. The arm's rear, at 5.5, has passed the far face at
    // 3.5, and the sensor, centred at 3, sits in the middle of the volume.
    EXPECT_EQ(sensorLog.Count("enter Volume"), 1);
    EXPECT_EQ(bodyLog.Count("enter Volume"), 2) << "once for the arm, once for its sensor";
    EXPECT_EQ(volumeLog.Count("exit Arm"), 1);
}

TEST(PhysicsTrigger, MovingToASecondVolumeLeavesTheFirstBeforeEnteringTheNext) {
    PhysicsScene s;
    s.Trigger("First", vec3(0), vec3(2));
    s.Trigger("Second", vec3(2, 0, 0), vec3(2));  // touching the first at x = 1
    CharacterCapsule& c = s.Character("Walker", vec3(-0.2f, 0, 0), 0.05f, 0.1f);
    // Makes the capsule a ball of 0.05 m around its position, small enough to fit in one volume
    // without touching the other.
    c.center = vec3(0);
    auto& log = c.object().AddComponent<EventLog>();
    s.Steps(1);
    // From -0.2 to 2.2 in one call, so a single step finds the old overlap gone and the new one
    // begun. The order of the two events then comes from the dispatch and not from the movement.
    c.Move(vec3(2.4f, 0, 0));  // from the first straight into the second
    s.Steps(1);
    EXPECT_EQ(log.events, (Events{"enter First", "exit First", "enter Second"}));
}

struct DropCase {
    const char* name;
    float height;  // of the ball's bottom above the floor
};

std::ostream& operator<<(std::ostream& os, const DropCase& c) { return os << c.name; }

class PhysicsCollisionDrop : public ::testing::TestWithParam<DropCase> {};

// The same hit is checked from both ends: relative velocity and contact normal must change sign
// between the two logs, and each side must name the other's collider.
TEST_P(PhysicsCollisionDrop, ReportsTheImpactSpeedToBothSides) {
    const float h = GetParam().height;
    PhysicsScene s;
    Object& floor = s.Floor();
    auto& floorLog = floor.AddComponent<EventLog>();
    // The centre starts one radius above the wanted height, so the bottom falls exactly h.
    Rigidbody& ball = s.Ball("Ball", vec3(0, h + 0.25f, 0), 0.25f);
    auto& ballLog = ball.object().AddComponent<EventLog>();
    // Fall time over step length, plus 30 steps for landing and settling. For h = 1 that is 0.4515
    // / 0.02, cut to 22, plus 30 = 52 steps; for h = 5 it is 50 + 30 = 80.
    s.Steps(int(std::sqrt(2 * h / 9.81f) / 0.02f) + 30);
    // A count of exactly 1 also shows that resting on the floor for the remaining steps is not
    // reported as further hits.
    ASSERT_EQ(ballLog.collisions, 1);
    ASSERT_EQ(floorLog.collisions, 1);
    // Speed after a free fall of h: about 4.43 m/s for 1 m and 9.90 m/s for 5 m. The 5% margin
    // covers the error of stepping, since one step of gravity alone is worth about 0.2 m/s.
    const float expected = std::sqrt(2 * 9.81f * h);
    // The ball sees the floor coming up at it; the floor sees the ball coming down.
    const Collision& b = ballLog.last;
    EXPECT_EQ(b.collider, floor.GetComponent<Collider>());
    // The floor has no Rigidbody, so its collider is the only handle the ball gets.
    EXPECT_EQ(b.rigidbody, nullptr);
    EXPECT_NEAR(b.relativeVelocity.y, expected, 0.05f * expected);
    EXPECT_NEAR(b.relativeVelocity.x, 0, 1e-3f);
    ASSERT_FALSE(b.contacts.empty());
    EXPECT_NEAR(b.contacts[0].normal.y, 1, 1e-3f) << "from the floor toward the ball";
    EXPECT_NEAR(b.contacts[0].point.y, 0, 0.05f);
    const Collision& f = floorLog.last;
    EXPECT_EQ(f.collider, ball.object().GetComponent<Collider>());
    EXPECT_EQ(f.rigidbody, &ball);
    EXPECT_NEAR(f.relativeVelocity.y, -expected, 0.05f * expected);
    ASSERT_FALSE(f.contacts.empty());
    EXPECT_NEAR(f.contacts[0].normal.y, -1, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsCollisionDrop,
                         ::testing::Values(DropCase{"OneMetre", 1}, DropCase{"FiveMetres", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The parent has no collider of its own, yet it must hear the hit its child takes.
TEST(PhysicsCollision, ReachesAChildColliderAndItsBody) {
    PhysicsScene s;
    s.Floor();
    Object& body = s.world.CreateObject("Cart");
    body.transform().SetPosition(vec3(0, 2, 0));
    body.AddComponent<Rigidbody>();
    auto& bodyLog = body.AddComponent<EventLog>();
    Object& base = s.Box("Base", vec3(0, 1.5f, 0), vec3(1), &body.transform());
    auto& baseLog = base.AddComponent<EventLog>();
    s.Steps(60);
    EXPECT_EQ(baseLog.events, Events{"hit Floor"});
    EXPECT_EQ(bodyLog.events, Events{"hit Floor"});
    // The box is given in world coordinates: 1.5 against the body's 2 puts it 0.5 m below the
    // body. Resting, its centre is at 0.5, so the body ends at 1.
    EXPECT_NEAR(body.transform().position().y, 1, 0.02f) << "the base rests on the floor";
}

TEST(PhysicsCollision, BallHitsTheCharacter) {
    PhysicsScene s;
    CharacterCapsule& c = s.Character("Player", vec3(0));
    c.object().SetTag("Player");
    auto& playerLog = c.object().AddComponent<EventLog>();
    Rigidbody& ball = s.Ball("Ball", vec3(-3, 1, 0), 0.2f);
    ball.useGravity = false;
    auto& ballLog = ball.object().AddComponent<EventLog>();
    s.Steps(1);
    // 10 m/s is 0.2 m a step, so 30 steps would carry a free ball 6 m, from -3 to 3 and past the
    // player. Ending with almost no speed therefore means it was stopped.
    ball.AddForce(vec3(10, 0, 0), ForceMode::VelocityChange);
    s.Steps(30);
    EXPECT_EQ(ballLog.events, Events{"hit Player"});
    EXPECT_TRUE(ballLog.last.collider->object().CompareTag("Player"));
    EXPECT_EQ(playerLog.events, Events{"hit Ball"});
    EXPECT_LT(ball.velocity().x, 0.1f) << "the capsule stopped it and was not pushed";
    EXPECT_NEAR(c.transform().position().x, 0, 1e-5f);
}

}  // namespace
}  // namespace kw
