// The door leaves and the turning door: how far they move on which clock.
#include <gtest/gtest.h>

#include <ostream>

#include "game/hazards/DoorControl.h"
#include "game/hazards/OnlyFrontOpenDoor.h"
#include "game/hazards/OnlyFrontOpenDoubleDoor.h"
#include "tests/core/FrameHelper.h"

namespace kw {
namespace {

using test::LogCapture;
using test::RunFrame;
using test::RunFrames;

// Runs the single leaf, the double leaf and the turning DoorControl with known frame times and
// checks the angle, height or progress reached. Each small world struct builds a door's objects
// and puts the component on them; a test then sets the open flag or calls openDoor and runs
// frames. The single leaf counts its input by scaled frame time and can go back, the double leaf
// counts physics steps and goes one way, and DoorControl covers a share of the remaining turn in
// each frame.
constexpr float kFrame = 0.02f;

// Local yaw in (-180, 180].
float Yaw(const Transform& t) { return DeltaAngle(0, t.localEulerAngles().y); }

// The component sits on the frame and moves the child leaf through its door reference. The members
// are built in the order written, so frame and leaf exist before the component is added and wired.
struct LeafWorld {
    LogCapture log;
    World world;
    Object& frame = world.CreateObject("DoorFrame");
    Object& leaf = world.CreateObject("Leaf", &frame.transform());
    OnlyFrontOpenDoor& door = frame.AddComponent<OnlyFrontOpenDoor>();
    LeafWorld() { door.door = leaf.transform(); }
};

// The expected yaw is startYaw + pivot * 90 * progress, where progress is the open time in
// seconds, held at 1. HalfWay: 30 - 90 * 0.5 = -15; HalfPivotForward: -20 + 0.5 * 90 = 25.
struct SwingCase {
    const char* name;
    float startYaw, pivot, seconds, expectedYaw;
};
std::ostream& operator<<(std::ostream& os, const SwingCase& c) { return os << c.name; }

class OnlyFrontOpenDoorSwing : public ::testing::TestWithParam<SwingCase> {};

TEST_P(OnlyFrontOpenDoorSwing, TurnsFromItsStartYawByPivotQuarterTurns) {
    const SwingCase& c = GetParam();
    LeafWorld w;
    w.leaf.transform().SetLocalEulerAngles(vec3(0, c.startYaw, 0));
    w.door.Pivot = c.pivot;
    RunFrame(w.world, kFrame);  // Start records the start yaw; closed, nothing moves
    // The recorded angle lies in 0 to 360, unlike the result of Yaw: a start of -20 is kept as
    // 340.
    EXPECT_FLOAT_EQ(w.door.firstAngle, Repeat(c.startYaw, 360));
    w.door.open = true;
    // Adding a half rounds to the nearest whole frame, since the cast alone would drop one if the
    // division came out just below it. 0.5 s gives 25 frames, 3 s gives 150.
    RunFrames(w.world, int(c.seconds / kFrame + 0.5f), kFrame);
    EXPECT_NEAR(Yaw(w.leaf.transform()), c.expectedYaw, 1e-3f);
    EXPECT_NEAR(w.leaf.transform().localEulerAngles().x, 0, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, OnlyFrontOpenDoorSwing,
                         ::testing::Values(SwingCase{"QuarterTurnBackFrom30", 30, -1, 1.0f, -60},
                                           SwingCase{"HalfWay", 30, -1, 0.5f, -15},
                                           SwingCase{"StaysOpenAfterOneSecond", 30, -1, 3.0f, -60},
                                           SwingCase{"HalfPivotForward", -20, 0.5f, 2.0f, 25}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OnlyFrontOpenDoor, SlideOverwritesLocalXAndZAtOnceAndRisesByPivot) {
    LeafWorld w;
    w.door.type = OnlyFrontOpenDoor::Type::Pos;
    w.door.Pivot = 2;
    w.leaf.transform().SetLocalPosition(vec3(0.5f, 0.3f, -0.7f));
    w.door.open = true;
    RunFrame(w.world, kFrame);
    vec3 p = w.leaf.transform().localPosition();
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(p.z, 0);
    // One frame of progress, 0.02, times the Pivot of 2 gives 0.04. The starting height of 0.3
    // plays no part in it.
    EXPECT_NEAR(p.y, 2 * kFrame, 1e-5f);
    RunFrames(w.world, 49, kFrame);  // one second in all
    EXPECT_NEAR(w.leaf.transform().localPosition().y, 2, 1e-4f);
    RunFrame(w.world, kFrame);
    EXPECT_FLOAT_EQ(w.door.input, 1);  // held at fully open
}

TEST(OnlyFrontOpenDoor, WithdrawnHalfWayClosesInHalfASecond) {
    LeafWorld w;
    w.door.open = true;
    RunFrames(w.world, 25, kFrame);
    EXPECT_NEAR(w.door.input, 0.5f, 1e-4f);
    w.door.open = false;
    // 25 frames up gave 0.5, so 24 frames down leave about 0.02 and the next one reaches closed.
    RunFrames(w.world, 24, kFrame);
    EXPECT_GT(w.door.input, 0);
    RunFrame(w.world, kFrame);
    EXPECT_NEAR(w.door.input, 0, 1e-5f);
    EXPECT_NEAR(Yaw(w.leaf.transform()), 0, 1e-3f);
    RunFrames(w.world, 5, kFrame);
    EXPECT_FLOAT_EQ(w.door.input, 0);  // clamped, not below closed
}

TEST(OnlyFrontOpenDoor, ProgressFollowsScaledTime) {
    LeafWorld w;
    w.door.open = true;
    w.world.time().SetTimeScale(0);
    RunFrames(w.world, 10, kFrame);
    EXPECT_FLOAT_EQ(w.door.input, 0);
    w.world.time().SetTimeScale(1);
    // The ten frames at time scale 0 added nothing, so only these ten count: 10 * 0.02 = 0.2.
    RunFrames(w.world, 10, kFrame);
    EXPECT_NEAR(w.door.input, 0.2f, 1e-4f);
}

TEST(OnlyFrontOpenDoor, MissingLeafIsReportedWithTheFieldAndNothingBreaks) {
    LeafWorld w;
    w.door.door = nullptr;
    w.door.open = true;
    RunFrames(w.world, 3, kFrame);
    EXPECT_TRUE(w.log.HasError({"OnlyFrontOpenDoor", "/DoorFrame", "door is not set"}));
    EXPECT_EQ(w.log.errors().size(), 1u);
}

struct DoubleWorld {
    World world;
    Object& frame = world.CreateObject("Gate");
    Object& left = world.CreateObject("Left", &frame.transform());
    Object& right = world.CreateObject("Right", &frame.transform());
    OnlyFrontOpenDoubleDoor& door = frame.AddComponent<OnlyFrontOpenDoubleDoor>();
    DoubleWorld() {
        door.doorLeft = left.transform();
        door.doorRight = right.transform();
    }
};

TEST(OnlyFrontOpenDoubleDoor, OpensOnThePhysicsClockNotTheFrameClock) {
    DoubleWorld w;
    w.door.isOpen = true;
    RunFrame(w.world, 0.01f);  // no physics step is due yet
    EXPECT_FLOAT_EQ(w.door.input, 0);
    RunFrame(w.world, 0.01f);  // one step of 0.02
    EXPECT_NEAR(w.door.input, 0.02f, 1e-5f);
    // Slow frames: five steps each, so progress still counts 0.02 per step.
    RunFrames(w.world, 2, 0.1f);
    // One step before and two frames of five steps each make 11 * 0.02 = 0.22, which puts the
    // leaves at about -19.8 and 19.8 degrees.
    EXPECT_NEAR(w.door.input, 0.22f, 1e-4f);
    EXPECT_NEAR(Yaw(w.left.transform()), -90 * 0.22f, 1e-2f);
    EXPECT_NEAR(Yaw(w.right.transform()), 90 * 0.22f, 1e-2f);
}

TEST(OnlyFrontOpenDoubleDoor, LeavesEndAtOppositeQuarterTurnsAndNeverClose) {
    DoubleWorld w;
    w.left.transform().SetLocalEulerAngles(vec3(0, 40, 0));  // absolute angles: the start yaw is not kept
    w.door.Pivot = 1;
    RunFrames(w.world, 10, kFrame);
    EXPECT_NEAR(Yaw(w.left.transform()), 40, 1e-3f);  // not told yet: untouched
    w.door.isOpen = true;
    // 60 steps are 1.2 seconds, more than the one second a full opening takes, so input must be
    // held at 1.
    RunFrames(w.world, 60, kFrame);
    EXPECT_FLOAT_EQ(w.door.input, 1);
    EXPECT_NEAR(Yaw(w.left.transform()), 90, 1e-3f);
    EXPECT_NEAR(Yaw(w.right.transform()), -90, 1e-3f);
    // Clearing the flag does not run the leaves back, unlike the single leaf.
    w.door.isOpen = false;
    RunFrames(w.world, 30, kFrame);
    EXPECT_FLOAT_EQ(w.door.input, 1);
    EXPECT_NEAR(Yaw(w.left.transform()), 90, 1e-3f);
}

struct TurnWorld {
    World world;
    Object& parent = world.CreateObject("Hinge");
    Object& door = world.CreateObject("Door", &parent.transform());
    Object& other = world.CreateObject("Other");
    DoorControl& control = door.AddComponent<DoorControl>();
};

TEST(DoorControl, StandsStillUntilToldThenEasesToTheWorldHeading) {
    TurnWorld w;
    w.parent.transform().SetEulerAngles(vec3(0, 30, 0));  // the heading is a world one
    w.control.Door = w.other;                             // replaced by its own object at start
    RunFrames(w.world, 5, kFrame);
    EXPECT_EQ(w.control.Door.Get(), &w.door);
    EXPECT_NEAR(DeltaAngle(0, w.door.transform().eulerAngles().y), 30, 1e-3f);

    w.control.openDoor();
    EXPECT_TRUE(w.control.kapiAcildi);
    quat before = w.door.transform().rotation();
    RunFrame(w.world, kFrame);
    quat target = Euler(0, 90, 0);
    // The rotation moves component by component by the frame time's share of the gap, here 2
    // percent, and is then brought back to unit length. That is why it eases in rather than
    // turning at an even speed.
    quat expected = glm::normalize(before + (target - before) * kFrame);
    quat after = w.door.transform().rotation();
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(std::abs(glm::dot(after, expected)), 1, 1e-6f);
    EXPECT_NEAR(std::abs(glm::dot(w.control.DoorOpen, after)), 1, 1e-6f);

    // Eases in: each frame covers less than the one before, never passing 90.
    float last = DeltaAngle(0, w.door.transform().eulerAngles().y);
    // Large enough that the first step always passes the comparison.
    float lastStep = 1e9f;
    for (int i = 0; i < 400; ++i) {
        RunFrame(w.world, kFrame);
        float yaw = DeltaAngle(0, w.door.transform().eulerAngles().y);
        float step = yaw - last;
        EXPECT_LE(yaw, 90 + 1e-3f);
        EXPECT_LE(step, lastStep + 1e-4f);
        lastStep = step;
        last = yaw;
    }
    // About 2 percent of the gap goes per frame, so after some 400 frames roughly 0.0003 of the 60
    // degrees is left, about 0.02 degrees.
    EXPECT_NEAR(last, 90, 0.1f);
}

TEST(DoorControl, MinusOneTurnsToMinusNinety) {
    TurnWorld w;
    w.control.eksimi = -1;
    w.control.openDoor();
    RunFrames(w.world, 600, kFrame);
    EXPECT_NEAR(DeltaAngle(0, w.door.transform().eulerAngles().y), -90, 0.05f);
}

}  // namespace
}  // namespace kw
