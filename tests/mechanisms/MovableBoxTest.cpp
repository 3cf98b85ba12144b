// The movable box: the hold button in reach, pick-up and put-down with their one-second lockout,
// placing onto the target measured from the hold point, and boxes deciding each for itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/mechanisms/CarryTestSupport.h"

namespace kw::carrytest {
namespace {

constexpr vec3 kNear = kCharacterAt + vec3(0, 0, 1);  // a floor point in reach, before the character
constexpr vec3 kFar{30, 0, 30};

TEST(MovableBox, ShowsTheHoldButtonInReachAndHidesItOnLeaving) {
    CarryRig r;
    MovableBox& box = r.Box("Box", kNear, kFar);
    r.Frames(1);
    EXPECT_TRUE(box.start);  // set up at the end of the first frame, after its physics step
    EXPECT_FALSE(r.holdButton->activeSelf());
    r.Frames(1);
    EXPECT_TRUE(box.start);
    EXPECT_TRUE(box.mobileButtonOpen);
    EXPECT_TRUE(r.holdButton->activeSelf());
    EXPECT_NEAR(box.distance, glm::distance(box.transform().position(), r.character->transform().position()), 1e-3f);
    r.holdButton->SetActive(false);  // something else hid it: shown again on the next step
    r.Frames(1);
    EXPECT_TRUE(r.holdButton->activeSelf());
    r.MoveCharacter(kCharacterAt + vec3(5, 0, 0));
    EXPECT_FALSE(box.mobileButtonOpen);
    EXPECT_FALSE(r.holdButton->activeSelf());
    const auto& listed = r.world.enabled<ReachDevice>().items();  // the reach overlay's
    ASSERT_EQ(listed.size(), 1u);
    vec3 centre;
    float radius = 0;
    ASSERT_TRUE(listed[0]->ReachSphere(centre, radius));
    EXPECT_EQ(centre, box.transform().position());
    EXPECT_EQ(radius, 1.5f);
}

TEST(MovableBox, SetUpGivesItTheOneShotCarrySoundAndItsEffectRunning) {
    CarryRig r;
    MovableBox& box = r.Box("Box", kNear, kFar);
    r.SetUp();
    ASSERT_TRUE(box.audioSource);
    EXPECT_EQ(&box.audioSource->object(), &box.object());
    EXPECT_EQ(box.audioSource->clip.get(), r.manager->kupClip.get());
    EXPECT_FALSE(box.audioSource->loop);
    EXPECT_FALSE(box.audioSource->isPlaying());
    EXPECT_EQ(box.audioSource->spatialBlend, 1.0f);
    EXPECT_EQ(box.audioSource->volume, 0.75f);
    ASSERT_TRUE(box.particle);
    EXPECT_EQ(box.particle->transform().parent(), &box.transform());
    EXPECT_TRUE(CarryRig::Emitting(box.particle));
}

TEST(MovableBox, AHoldButtonKeptPressedAlternatesPickUpAndPutDownOncePerSecond) {
    CarryRig r;
    MovableBox& box = r.Box("Box", kNear, kFar);
    r.SetUp();
    r.controls->HoldObjectButtonDown = true;  // and kept down
    std::vector<int> changes;                 // the steps at which the box changed hands
    std::vector<bool> carried;
    bool was = box.playerConnect;
    for (int step = 0; step < 200; ++step) {
        r.Frames(1);
        if (box.playerConnect == was) continue;
        was = box.playerConnect;
        changes.push_back(step);
        carried.push_back(was);
    }
    EXPECT_TRUE(r.controls->HoldObjectButtonDown);  // the box never clears it
    ASSERT_EQ(changes.size(), 4u);
    for (size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(carried[i], i % 2 == 0) << i;
        if (i > 0) {
            EXPECT_GE(changes[i] - changes[i - 1], 50) << i;  // one second of 0.02 s steps
            EXPECT_LE(changes[i] - changes[i - 1], 51) << i;
        }
    }
}

TEST(MovableBox, PickedUpItIsHeldAtTheHoldPointAsAKinematicBodyWithItsEffectAndSound) {
    for (bool withBody : {true, false}) {
        SCOPED_TRACE(withBody ? "with its body" : "without a body");
        CarryRig r;
        MovableBox& box = r.Box("Box", kNear, kFar, withBody);
        box.transform().SetEulerAngles(vec3(0, 30, 0));
        r.SetUp();
        r.Tap();
        r.Frames(1);
        EXPECT_TRUE(box.playerConnect);
        EXPECT_TRUE(box.run);
        EXPECT_EQ(box.transform().parent(), r.holdPoint);
        EXPECT_EQ(box.transform().localPosition(), vec3(0));
        EXPECT_EQ(box.transform().localRotation(), kIdentity);
        Rigidbody* body = box.GetComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->isKinematic);
        EXPECT_EQ(body->mass, withBody ? 1.0f : 50.0f);
        EXPECT_TRUE(r.InState("Carrying"));
        EXPECT_TRUE(box.audioSource->isPlaying());
        EXPECT_TRUE(CarryRig::Emitting(box.particle));
        r.Settle();
        EXPECT_FALSE(box.run);
        EXPECT_EQ(box.transform().parent(), r.holdPoint);  // still held, still at the hold point
        EXPECT_EQ(box.transform().localPosition(), vec3(0));
    }
}

struct PlacingCase {
    const char* name;
    vec3 targetFromHoldPoint;  // where the target spot is, from the hold point
    bool placed;
};

TEST(MovableBox, PutDownWithinTwoOfTheTargetFromTheHoldPointIsPlacedElseDropped) {
    const PlacingCase cases[] = {
        {"within two of the hold point", vec3(1.9f, 0, 0), true},
        {"just within two", vec3(0, 0, 1.99f), true},
        {"just beyond two", vec3(2.01f, 0, 0), false},
        // 1.9 from the character's feet, but 2.9 from the hold point above and before them
        {"near the feet, not the hold point", vec3(0, 0, -1.9f) - kHoldOffset, false},
    };
    for (const PlacingCase& c : cases) {
        SCOPED_TRACE(c.name);
        CarryRig r;
        MovableBox& box = r.Box("Box", kNear, kFar);
        Transform& target = *box.trigger;
        r.SetUp();
        const vec3 hold = r.holdPoint->position();
        target.SetPosition(hold + c.targetFromHoldPoint);
        target.SetEulerAngles(vec3(0, 45, 0));
        r.Tap();
        r.Settle();
        r.Tap();
        EXPECT_FALSE(box.playerConnect);
        EXPECT_TRUE(r.InState("PutDown"));
        EXPECT_FALSE(box.GetComponent<Rigidbody>()->isKinematic);  // a loose body either way
        EXPECT_EQ(box.audioSource->isPlaying(), c.placed);
        EXPECT_EQ(CarryRig::Emitting(box.particle), c.placed);
        // Positions after the put-down's physics step: the box has begun to fall.
        if (c.placed) {
            EXPECT_EQ(box.transform().parent(), &target);
            EXPECT_NEAR(glm::distance(box.transform().localPosition(), vec3(0, 1.5f, 0)), 0, 0.01f);
            EXPECT_NEAR(glm::angle(box.transform().localRotation()), 0, 1e-3f);
        } else {
            EXPECT_EQ(box.transform().parent(), nullptr);
            EXPECT_NEAR(glm::distance(box.transform().position(), hold), 0, 0.01f);  // released where it was
        }
        r.Seconds(1);  // then it settles under gravity
        EXPECT_NEAR(box.transform().position().y, kLoadSize / 2, 0.05f);
    }
}

// Set onto its spot by a character still walking, a box lands on the spot: it does not keep the
// motion it had in the character's hands.
TEST(MovableBox, SetOntoItsSpotWhileTheCharacterWalksItLandsOnTheSpot) {
    CarryRig r;
    MovableBox& box = r.Box("Box", kNear, kFar);
    Transform& target = *box.trigger;
    r.SetUp();
    r.Tap();
    r.Settle();
    // 1.2 beyond the hold point when it is put down, after 0.8 m of walking.
    const vec3 hold = r.holdPoint->position();
    target.SetPosition(vec3(hold.x, 0, hold.z + 2.0f));
    auto walk = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            r.capsule->Move(vec3(0, -0.01f, 0.04f));  // 2 m/s, as the movement controller walks it
            r.Frames(1);
        }
    };
    walk(20);
    r.controls->HoldObjectButtonDown = true;
    walk(1);
    r.controls->HoldObjectButtonDown = false;
    walk(5);
    ASSERT_EQ(box.transform().parent(), &target);
    r.Seconds(1.5f);
    const vec3 at = box.transform().position();
    EXPECT_LT(glm::distance(vec2(at.x, at.z), vec2(target.position().x, target.position().z)), 0.02f);
    EXPECT_NEAR(at.y, kLoadSize / 2, 0.05f);
}

struct TwoBoxesCase {
    const char* name;
    bool firstCarried;  // before the press; the second is always loose in reach
    bool firstAfter, secondAfter;
};

TEST(MovableBox, OnePressNearTwoBoxesActsOnBoth) {
    const TwoBoxesCase cases[] = {
        {"both loose: both picked up", false, true, true},
        {"one carried: it is dropped, the other picked up", true, false, true},
    };
    for (const TwoBoxesCase& c : cases) {
        SCOPED_TRACE(c.name);
        CarryRig r;
        MovableBox& first = r.Box("First", kNear, kFar);
        MovableBox& second = r.Box("Second", c.firstCarried ? kFar : kNear + vec3(0.8f, 0, 0), kFar);
        r.SetUp();
        if (c.firstCarried) {
            r.Tap();
            r.Settle();
            second.transform().SetPosition(kNear + vec3(0.8f, kLoadSize / 2, 0));
            r.Frames(1);
        }
        ASSERT_EQ(first.playerConnect, c.firstCarried);
        r.Tap();
        EXPECT_EQ(first.playerConnect, c.firstAfter);
        EXPECT_EQ(second.playerConnect, c.secondAfter);
        EXPECT_EQ(second.transform().parent(), r.holdPoint);
    }
}

struct MissingCase {
    const char* field;
    bool block;                                          // a numbered block (else a box)
    std::function<void(CarryRig&, Object& load)> unset;  // after the load is made
};

// A load left without something it needs says so once, naming its object and what is missing,
// and is not carried: it stays where it is, whatever is pressed.
TEST(CarryMissingReference, ALoadWithoutWhatItNeedsLogsOnceAndStaysPut) {
    const MissingCase cases[] = {
        {"trigger", false, [](CarryRig&, Object& load) { load.GetComponent<MovableBox>()->trigger = nullptr; }},
        {"GameManager.manager", false, [](CarryRig&, Object&) { GameManager::manager = nullptr; }},
        {"GameManager.manager", true, [](CarryRig&, Object&) { GameManager::manager = nullptr; }},
        {"ControlSetup.setup", false, [](CarryRig&, Object&) { ControlSetup::setup = nullptr; }},
        {"ControlSetup.setup", true, [](CarryRig&, Object&) { ControlSetup::setup = nullptr; }},
        {"ControlSetup.setup.HoldObjectButton", false,
         [](CarryRig& r, Object&) { r.controls->HoldObjectButton = nullptr; }},
        {"ControlSetup.setup.HoldObjectButton", true,
         [](CarryRig& r, Object&) { r.controls->HoldObjectButton = nullptr; }},
        {"player's HoldBoxPosition", false,
         [](CarryRig& r, Object&) { r.world.Destroy(*r.holdPoint->object().GetComponent<HoldBoxPosition>()); }},
        {"player's HoldBoxPosition", true,
         [](CarryRig& r, Object&) { r.world.Destroy(*r.holdPoint->object().GetComponent<HoldBoxPosition>()); }},
        {"Rigidbody", true, [](CarryRig& r, Object& load) { r.world.Destroy(*load.GetComponent<Rigidbody>()); }},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(std::string(c.block ? "block: " : "box: ") + c.field);
        CarryRig r;
        Object& load = c.block ? r.Block("Load", 1, kNear).object() : r.Box("Load", kNear, kFar).object();
        c.unset(r, load);
        const vec3 at = load.transform().position();
        for (int press = 0; press < 3; ++press) {
            r.Tap();
            r.Seconds(1.2f);
        }
        int reports = 0;
        for (const std::string& e : r.log.errors()) reports += e.find("Load") != std::string::npos;
        EXPECT_EQ(reports, 1);
        EXPECT_TRUE(r.log.HasError({"Load", c.field})) << (r.log.errors().empty() ? "" : r.log.errors()[0]);
        EXPECT_EQ(load.transform().parent(), nullptr);
        EXPECT_NEAR(glm::distance(load.transform().position(), at), 0, 0.01f);
        GameManager::manager = r.manager;
        ControlSetup::setup = r.controls;
    }
}

}  // namespace
}  // namespace kw::carrytest
