// The ragdoll controller's drive presets and drive switching: standing, leaving the ground and
// landing, the falling knock-out, the get-up routine, and a parts list too short for its indices.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "game/ragdoll/BalanceController.h"
#include "game/ragdoll/KnockDown.h"
#include "game/ragdoll/PlayerController.h"
#include "tests/ragdoll/RagdollRig.h"

namespace kw {
namespace {

using test::DrivesOf;
using test::PhysicsScene;
using test::RagdollRig;
using test::RigDrives;

// Puts a ragdoll rig through stepped physics scenes and compares the drive names that DrivesOf
// reads from its joints with expected sets, along with the controller's inAir, ragdollMode and
// cooledDown flags. Tables feed the preset, state, drop and hit tests, while the get-up tests
// sample one running rig at rising times. The controller starts and tests the ground as frames
// run, so the step counts before a KnockDown or a check are part of each scenario: changing one
// can leave the rig in a different state from the one being tested.
constexpr float kInf = std::numeric_limits<float>::infinity();

struct PresetCase {
    const char* name;
    // Pointer to member, so that one test body can read whichever preset a row names.
    const JointDrive PlayerController::*drive;
    float spring, damper;
    // GoogleTest finds this by argument-dependent lookup and prints the row's name in failures
    // instead of the struct's raw bytes.
    friend void PrintTo(const PresetCase& c, std::ostream* o) { *o << c.name; }
};

class RagdollDrivePresets : public ::testing::TestWithParam<PresetCase> {};

TEST_P(RagdollDrivePresets, HoldTheirSpringDamperAndUnlimitedForce) {
    const PresetCase& c = GetParam();
    PhysicsScene s;
    // No parts list and no step are needed: the presets are compared as the new component holds
    // them.
    const JointDrive& d = s.world.CreateObject("Player").AddComponent<PlayerController>().*c.drive;
    EXPECT_EQ(d.positionSpring, c.spring);
    EXPECT_EQ(d.positionDamper, c.damper);
    // Infinity equals itself, so plain equality works; a tolerance check would subtract the two
    // infinities and compare with NaN.
    EXPECT_EQ(d.maximumForce, kInf);
}

// The empty prefix leaves names such as
// RagdollDrivePresets.HoldTheirSpringDamperAndUnlimitedForce/DriveLow. The last argument builds
// the part after the slash from the row's name, which must therefore be unique in the table and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(, RagdollDrivePresets,
                         ::testing::Values(PresetCase{"DriveOff", &PlayerController::DriveOff, 150, 500},
                                           PresetCase{"DriveLow", &PlayerController::DriveLow, 500, 600},
                                           PresetCase{"DriveMedium", &PlayerController::DriveMedium, 2000, 600},
                                           PresetCase{"DriveHigh", &PlayerController::DriveHigh, 12000, 1000},
                                           PresetCase{"DriveOnController", &PlayerController::DriveOnController,
                                                      15000, 2000},
                                           PresetCase{"DriveOnRagdoll", &PlayerController::DriveOnRagdoll, 20000,
                                                      600}),
                         [](const auto& info) { return std::string(info.param.name); });

// Which joints carry which drive in each state, from a rig set up by `reach`.
struct StateCase {
    const char* name;
    vec3 at;                                 // where the root starts (on the floor: y = 1)
    // Runs after the floor and the rig are built and before the checks. It gets both objects, so a
    // row can step the scene, call the controller or set velocities in the order it needs.
    std::function<void(PhysicsScene&, RagdollRig&)> reach;
    // The root's drive comes first, the legs' third and the upper body's last. "scene" means that
    // the root still has the drive it was set up with, not one of the controller's presets.
    RigDrives drives;
    bool inAir, ragdollMode, cooledDown;
    friend void PrintTo(const StateCase& c, std::ostream* o) { *o << c.name; }
};

class RagdollDriveStates : public ::testing::TestWithParam<StateCase> {};

TEST_P(RagdollDriveStates, SwitchTheRootAndLimbJoints) {
    const StateCase& c = GetParam();
    PhysicsScene s;
    s.Floor();
    RagdollRig rig(s, c.at);
    c.reach(s, rig);
    EXPECT_EQ(DrivesOf(rig), c.drives);
    EXPECT_EQ(rig.controller->inAir, c.inAir);
    EXPECT_EQ(rig.controller->ragdollMode, c.ragdollMode);
    EXPECT_EQ(rig.controller->cooledDown, c.cooledDown);
    EXPECT_TRUE(s.log.errors().empty());
}

const vec3 kOnFloor{0, 1, 0};
// The longest case from here runs ten steps at about 15 units per second, which covers only a few
// units, so the floor stays out of reach.
const vec3 kHigh{0, 40, 0};

INSTANTIATE_TEST_SUITE_P(
    , RagdollDriveStates,
    ::testing::Values(
        StateCase{"StandingAtStartTheRootKeepsTheScenesDrive", kOnFloor, [](PhysicsScene& s, RagdollRig&) { s.Steps(5); },
                  {"scene", "DriveOnRagdoll", "DriveOnRagdoll", "DriveOnRagdoll"}, false, false, true},
        StateCase{"Airborne", kHigh, [](PhysicsScene& s, RagdollRig&) { s.Steps(2); },
                  {"DriveLow", "DriveOnRagdoll", "DriveOff", "DriveOnRagdoll"}, true, false, true},
        StateCase{"StandingAfterALanding", {0, 1.6f, 0}, [](PhysicsScene& s, RagdollRig&) { s.Steps(60); },
                  {"DriveOnController", "DriveOnRagdoll", "DriveOnRagdoll", "DriveOnRagdoll"}, false, false, true},
        StateCase{"KnockedOutStanding", kOnFloor,
                  [](PhysicsScene& s, RagdollRig& rig) {
                      // Lets the controller start and settle as standing, so that the knock-out is
                      // the sole cause of what the row expects.
                      s.Steps(2);
                      // No step follows, yet the row expects inAir to be true at floor height:
                      // KnockDown itself marks the body airborne. The get-up relies on this, as
                      // its end then looks like a landing to the ground test.
                      rig.controller->KnockDown();
                  },
                  {"DriveOff", "DriveOff", "DriveOff", "DriveOff"}, true, true, false},
        StateCase{"KnockedOutInTheAir", kHigh,
                  [](PhysicsScene& s, RagdollRig& rig) {
                      s.Steps(2);
                      rig.controller->KnockDown();
                      // Frames without ground after the knock-out must not bring back the airborne
                      // set, which would put DriveLow on the root.
                      s.Steps(5);
                  },
                  {"DriveOff", "DriveOff", "DriveOff", "DriveOff"}, true, true, false},
        // Already falling faster than 10 when the ground is first lost: neither airborne nor knocked out.
        StateCase{"FallingFastWhenTheGroundIsFirstLost", kHigh,
                  [](PhysicsScene& s, RagdollRig& rig) {
                      // Set before the first step, so the first ground test already meets a root
                      // beyond 10. The parts get the same speed, otherwise the joints would pull
                      // on the root and slow it.
                      rig.rootBody->SetVelocity({0, -15, 0});
                      for (Object* part : rig.parts) part->GetComponent<Rigidbody>()->SetVelocity({0, -15, 0});
                      s.Steps(10);
                  },
                  {"scene", "DriveOnRagdoll", "DriveOnRagdoll", "DriveOnRagdoll"}, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// True when the controller's ground ray from the root finds something now.
bool GroundUnder(PhysicsScene& s, const RagdollRig& rig) {
    // The mask has all bits set but the one for kPartLayer. The ray starts inside the rig, so
    // without this it could report one of the rig's own parts as ground.
    return s.physics.Raycast(rig.root->transform().position(), vec3(0, -1, 0), rig.controller->HeightCheck,
                             ~uint32_t(1u << RagdollRig::kPartLayer));
}

TEST(RagdollGroundTest, WalkingOffALedgeSoftensTheRootAndLegsOnTheFirstFrameWithoutGroundAndBackOnLanding) {
    PhysicsScene s;
    s.Box("Ledge", {-5, -0.5f, 0}, {10, 1, 10});   // top at 0, edge at x = 0
    s.Box("Below", {10, -2.5f, 0}, {20, 1, 10});   // top at -2
    // One unit from the edge at 2 units per second takes about half a second, well within the 150
    // frames allowed below.
    RagdollRig rig(s, {-1, 1, 0});
    test::EveryStep(s, [&] {
        // The vertical speed is read back and kept, so that gravity and landing work as usual
        // while the sideways speed is renewed against friction.
        vec3 v = rig.rootBody->velocity();
        rig.rootBody->SetVelocity(vec3(2, v.y, 0));  // walks toward the edge
    });
    const RigDrives standing{"DriveOnController", "DriveOnRagdoll", "DriveOnRagdoll", "DriveOnRagdoll"};
    const RigDrives airborne{"DriveLow", "DriveOnRagdoll", "DriveOff", "DriveOnRagdoll"};
    // Without a landing the root would still carry the scene's drive, and the standing set below
    // could not match.
    rig.controller->inAir = true;  // so that the first frame on the ledge is a landing
    int leftAt = -1, landedAt = -1;
    for (int frame = 0; frame < 150 && landedAt < 0; ++frame) {
        s.Steps(1);
        const bool ground = GroundUnder(s, rig);
        if (frame == 0) continue;  // the controller starts in this frame
        // The order matters: ground counts as a landing once it has been lost, so the frames on
        // the ledge do not end the loop.
        if (leftAt < 0 && !ground) leftAt = frame;
        if (leftAt >= 0 && ground) landedAt = frame;
        // Compared in the same frame as the test's own ray, so a switch that came one frame late
        // would fail. The landing frame is checked too, because the loop condition is read
        // afterwards.
        EXPECT_EQ(rig.controller->inAir, !ground) << "frame " << frame;
        EXPECT_EQ(DrivesOf(rig), ground ? standing : airborne) << "frame " << frame;
    }
    EXPECT_GT(leftAt, 0) << "the rig walked off the ledge";
    EXPECT_GT(landedAt, leftAt) << "and landed below";
    EXPECT_FALSE(rig.controller->ragdollMode) << "a short drop does not knock out";
}

struct DropCase {
    const char* name;
    // Speed 10 needs a fall of v²/2g, about 5 units for g near 10. A start at 4 stays below that
    // and a start at 20 goes well beyond it.
    float height;  // of the root's centre above the floor
    bool knocksOut;
    friend void PrintTo(const DropCase& c, std::ostream* o) { *o << c.name; }
};

class RagdollDrop : public ::testing::TestWithParam<DropCase> {};

TEST_P(RagdollDrop, KnocksOutInMidAirOnlyBeyondTenUnitsPerSecond) {
    const DropCase& c = GetParam();
    PhysicsScene s;
    s.Floor();
    RagdollRig rig(s, {0, c.height, 0});
    bool knockedOutInAir = false;
    // Stops at the first frame in ragdollMode, so the speed read inside belongs to the frame of
    // the knock-out and not to a later one.
    for (int frame = 0; frame < 200 && !rig.controller->ragdollMode; ++frame) {
        s.Steps(1);
        if (rig.controller->ragdollMode) {
            knockedOutInAir = !GroundUnder(s, rig);
            EXPECT_LT(rig.rootBody->velocity().y, -10.0f);
            EXPECT_GT(rig.rootBody->velocity().y, -10.5f) << "on the first frame beyond the speed";
        }
    }
    EXPECT_EQ(rig.controller->ragdollMode, c.knocksOut);
    // A knock-out caused by hitting the floor would satisfy the line above but fail here, since
    // the ray would find ground.
    EXPECT_EQ(knockedOutInAir, c.knocksOut);
    if (c.knocksOut) {
        EXPECT_EQ(DrivesOf(rig), (RigDrives{"DriveOff", "DriveOff", "DriveOff", "DriveOff"}));
        EXPECT_FALSE(rig.controller->cooledDown);
    } else {
        EXPECT_FALSE(rig.controller->inAir) << "landed";
    }
}

INSTANTIATE_TEST_SUITE_P(, RagdollDrop,
                         ::testing::Values(DropCase{"ShortDropLands", 4, false}, DropCase{"LongDropKnocksOut", 20, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The get-up, started by the parts' balance controllers as the knocked-out rig lands, sampled
// between its steps (seconds after the first touch).
struct GetUpSample {
    // Chosen to fall between the routine's steps at 2, 2.5, 3, 3.5, 4 and 4.5 s, so that a frame
    // of rounding either way does not change the expected set.
    float after;
    RigDrives drives;
    bool ragdollMode;
};

TEST(RagdollGetUp, OneRoutineFromTheFirstTouchStiffensInStepsOverFourAndAHalfSeconds) {
    PhysicsScene s;
    s.Floor();
    RagdollRig rig(s, {0, 1.5f, 0});
    // Each part and the root can report a touch, so it does not matter which of them reaches the
    // floor first.
    for (Object* part : rig.parts) part->AddComponent<BalanceController>().controller = rig.controller;
    rig.root->AddComponent<BalanceController>().controller = rig.controller;
    s.Steps(2);
    rig.controller->KnockDown();
    int touchedAt = -1;
    for (int frame = 0; frame < 100 && touchedAt < 0; ++frame) {
        s.Steps(1);
        // KnockDown cleared cooledDown, and an accepted get-up sets it again, so the first frame
        // where it is true marks time zero for the samples.
        if (rig.controller->cooledDown) touchedAt = frame;
    }
    ASSERT_GE(touchedAt, 0) << "the limp rig touched the floor";
    // More touches while the routine runs: none starts a second one.
    auto touchAgain = [&] {
        // Calls the handler directly with an empty Collision, so repeated touches do not depend on
        // how the limp body happens to bounce.
        for (Object* part : rig.parts) part->GetComponent<BalanceController>()->OnCollisionEnter(Collision{});
    };
    const GetUpSample samples[] = {
        {1.0f, {"DriveOff", "DriveOff", "DriveOff", "DriveOff"}, true},
        {1.9f, {"DriveOff", "DriveOff", "DriveOff", "DriveOff"}, true},
        {2.25f, {"DriveOff", "DriveMedium", "DriveMedium", "DriveOff"}, true},
        {2.75f, {"DriveOff", "DriveHigh", "DriveHigh", "DriveOff"}, true},
        {3.25f, {"DriveLow", "DriveHigh", "DriveHigh", "DriveOff"}, true},
        {3.75f, {"DriveMedium", "DriveMedium", "DriveMedium", "DriveMedium"}, true},
        {4.25f, {"DriveHigh", "DriveHigh", "DriveHigh", "DriveHigh"}, true},
        // Up again; the ground test sees the landing in the next frame and stiffens the root.
        {4.75f, {"DriveOnController", "DriveOnRagdoll", "DriveOnRagdoll", "DriveOnRagdoll"}, false},
        {6.5f, {"DriveOnController", "DriveOnRagdoll", "DriveOnRagdoll", "DriveOnRagdoll"}, false},
    };
    float elapsed = 0;
    for (const GetUpSample& sample : samples) {
        // The tolerance absorbs the error of summing floats. With steps of 0.02, fifty may add up
        // to slightly less than 1, and without it a 51st step would run before the sample.
        while (elapsed < sample.after - 1e-4f) {
            // A second routine begun at 0.7 s, for example, would reach its 2 s step at 2.7 s and
            // put DriveMedium back where the 2.75 s sample expects DriveHigh.
            if (elapsed < 2.2f) touchAgain();
            s.Steps(1);
            elapsed += Time::kFixedStep;
        }
        EXPECT_EQ(DrivesOf(rig), sample.drives) << sample.after << " s after the first touch";
        EXPECT_EQ(rig.controller->ragdollMode, sample.ragdollMode) << sample.after << " s after the first touch";
    }
    EXPECT_FALSE(rig.controller->inAir);
    EXPECT_TRUE(rig.controller->cooledDown);
}

// A knock-out during a get-up does not stop the running routine; the next touch starts a second
// one beside it, and each runs to its end.
TEST(RagdollGetUp, AKnockOutDuringAGetUpLetsTheNextTouchStartASecondRoutineBesideTheFirst) {
    PhysicsScene s;
    s.Floor();
    RagdollRig rig(s, {0, 1, 0});
    PlayerController& c = *rig.controller;
    s.Steps(3);
    c.KnockDown();
    // No BalanceController is attached in this test, so the get-ups come from this call and the
    // one at 1.5 s, which keeps both timelines known.
    c.PlayerGetUp();  // the first routine: steps at 2, 2.5, ... 4.5 s
    struct Moment {
        float at;
        // Runs once the time is reached and before the checks, so the row's expectations describe
        // the state right after it. A null entry just samples.
        std::function<void()> act;
        RigDrives drives;
        bool ragdollMode, cooledDown;
    };
    // The two routines write the same joints, so the later write in a frame wins. At 3.5 s the
    // first sets all four to DriveMedium, then the second's opening step puts the upper body back
    // to DriveOff and leaves the root alone. This relies on the routine that started first also
    // resuming first.
    const Moment moments[] = {
        {1.0f, [&] { c.KnockDown(); }, {"DriveOff", "DriveOff", "DriveOff", "DriveOff"}, true, false},
        {1.5f, [&] { c.PlayerGetUp(); }, {"DriveOff", "DriveOff", "DriveOff", "DriveOff"}, true, true},  // the second: 3.5 ... 6
        {2.25f, nullptr, {"DriveOff", "DriveMedium", "DriveMedium", "DriveOff"}, true, true},
        // At 3.5 the first routine stiffens everything, the second all but the upper body.
        {3.75f, nullptr, {"DriveMedium", "DriveMedium", "DriveMedium", "DriveOff"}, true, true},
        // The first ends at 4.5 and the ground test sees the landing; the second goes on.
        {4.75f, nullptr, {"DriveOnController", "DriveOnRagdoll", "DriveOnRagdoll", "DriveOnRagdoll"}, false, true},
        {5.25f, nullptr, {"DriveMedium", "DriveMedium", "DriveMedium", "DriveMedium"}, false, true},
        // The second ends at 6; the body is no longer marked airborne, so the root keeps DriveHigh.
        {6.25f, nullptr, {"DriveHigh", "DriveOnRagdoll", "DriveOnRagdoll", "DriveOnRagdoll"}, false, true},
    };
    float elapsed = 0;
    for (const Moment& m : moments) {
        while (elapsed < m.at - 1e-4f) {
            s.Steps(1);
            elapsed += Time::kFixedStep;
        }
        if (m.act) m.act();
        EXPECT_EQ(DrivesOf(rig), m.drives) << m.at << " s";
        EXPECT_EQ(c.ragdollMode, m.ragdollMode) << m.at << " s";
        EXPECT_EQ(c.cooledDown, m.cooledDown) << m.at << " s";
    }
}

TEST(RagdollGetUp, IsIgnoredUnlessAKnockOutWaitsForIt) {
    PhysicsScene s;
    s.Floor();
    RagdollRig rig(s, {0, 1, 0});
    s.Steps(3);
    rig.controller->PlayerGetUp();
    // Ends between the routine's first step at 2 s and its end at 4.5 s. A wrongly started get-up
    // would still show its own drives here, but after its end DriveOnRagdoll would be back and
    // hide it.
    s.RunFor(3, 50);
    EXPECT_FALSE(rig.controller->ragdollMode);
    EXPECT_EQ(DrivesOf(rig).entry0, "DriveOnRagdoll") << "no get-up step ran while standing";
}

// A part with KnockDown hits a light loose box; only the part's own speed counts.
struct HitCase {
    const char* name;
    float partSpeed, boxSpeed;  // toward each other
    bool knocksOut;
    friend void PrintTo(const HitCase& c, std::ostream* o) { *o << c.name; }
};

class RagdollKnockDown : public ::testing::TestWithParam<HitCase> {};

TEST_P(RagdollKnockDown, AHitKnocksOutOnlyWhenThePartItselfIsFasterThanTwenty) {
    const HitCase& c = GetParam();
    PhysicsScene s;
    // Without gravity the bodies meet at the same height and the rig cannot reach the falling
    // knock-out speed, which leaves the hit as the cause of any ragdollMode.
    s.physics.SetGravity({0, 0, 0});
    Rigidbody& box = s.DynamicBox("Loose box", {0, 40, 0}, vec3(0.5f), 0.02f);  // light: the part keeps its speed
    // Twenty units to the side, clear of the collision. The fist is a separate box, tied to this
    // rig just through its KnockDown component.
    RagdollRig rig(s, {0, 40, 20});
    Rigidbody& fist = s.DynamicBox("Fist", {6, 40, 0}, vec3(0.3f));
    fist.object().AddComponent<KnockDown>().Player_Controller = rig.controller;
    const test::EventLog& hits = fist.object().AddComponent<test::EventLog>();
    s.Steps(2);
    fist.SetVelocity({-c.partSpeed, 0, 0});
    box.SetVelocity({c.boxSpeed, 0, 0});
    // With steps of 0.02 this is 0.6 s. The slowest closing speed, 15, covers 9 units against a
    // distance of 6, so the boxes meet in each row.
    s.Steps(30);
    // Gives the rows without a knock-out their meaning, since a miss would leave ragdollMode false
    // as well.
    EXPECT_EQ(hits.Count("hit Loose box"), 1) << "they met";
    EXPECT_EQ(rig.controller->ragdollMode, c.knocksOut);
}

// 15 and 25 lie on either side of the limit. In the last row the bodies close at 40 while the part
// stands still, so a check on relative speed would fail there.
INSTANTIATE_TEST_SUITE_P(, RagdollKnockDown,
                         ::testing::Values(HitCase{"SlowPart", 15, 0, false}, HitCase{"FastPart", 25, 0, true},
                                           HitCase{"FastOtherBody", 0, 40, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RagdollShortPartsList, IsReportedOnceWithTheObjectAndTheControllerDoesNothing) {
    PhysicsScene s;
    s.Floor();
    RagdollRig rig(s, {0, 30, 0}, PlayerController::kMinParts - 1);
    std::vector<std::string> warnings;
    rig.controller->CheckWarnings(warnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("ragdollParts holds 14"), std::string::npos) << warnings[0];
    // Marker values that match none of the presets, so that any drive written by the controller
    // shows up below.
    for (ConfigurableJoint* j : rig.joints) j->slerpDrive = {1, 1, 1};
    s.Steps(100);  // falls through the ground test's knock-out speed
    rig.controller->KnockDown();
    rig.controller->PlayerGetUp();
    // Runs beyond the 4.5 s of a get-up, so a routine started by mistake would have gone through
    // all its steps.
    s.RunFor(6, 50);
    // One error after many frames and two direct calls shows that the report is not repeated.
    ASSERT_EQ(s.log.errors().size(), 1u);
    EXPECT_TRUE(s.log.HasError({"Player", "ragdollParts holds 14", "does nothing"}));
    EXPECT_FALSE(rig.controller->inAir);
    EXPECT_FALSE(rig.controller->ragdollMode);
    for (ConfigurableJoint* j : rig.joints) EXPECT_EQ(j->slerpDrive.positionSpring, 1) << "no drive was touched";
    EXPECT_EQ(test::DriveName(*rig.controller, rig.rootJoint->slerpDrive), "scene");
}

TEST(RagdollShortPartsList, AFullListHasNoWarning) {
    PhysicsScene s;
    RagdollRig rig(s, {0, 1, 0});
    std::vector<std::string> warnings;
    rig.controller->CheckWarnings(warnings);
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace kw
