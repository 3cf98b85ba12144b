// A ragdoll hand: grabbing what it touches by a fixed joint while its reach input is held, never
// its own body, and letting go when the input is released or another component broke the joint.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/physics/Collider.h"
#include "game/ragdoll/HandController.h"
#include "game/ragdoll/PlayerController.h"
#include "tests/ragdoll/RagdollRig.h"

namespace kw {
namespace {

using test::PhysicsScene;
using test::RagdollRig;

constexpr const char* kFire1Key = "LeftControl";
constexpr const char* kFire2Key = "LeftAlt";

// A kinematic hand (a left hand, reaching with "Fire1") held out in front of a standing rig whose
// controller it answers to, and a light crate above it that falls onto it and stays.
struct HandScene {
    PhysicsScene s;
    Object& floor = s.Floor();
    RagdollRig rig{s, {0, 1, -20}};
    Object& handObject = s.Box("Hand", {0, 1, 0}, vec3(0.3f));
    Rigidbody& handBody = handObject.AddComponent<Rigidbody>();
    HandController& hand = handObject.AddComponent<HandController>();
    Rigidbody& crate = s.DynamicBox("Crate", {0, 1.6f, 0}, vec3(0.4f), 0.2f);
    vec3 handGoal{0, 1, 0};  // the hand moves there by 0.1 a step

    HandScene() {
        test::EveryStep(s, [this] {
            Transform& t = handObject.transform();
            t.SetPosition(MoveTowards(t.position(), handGoal, 0.1f));
        });
        handBody.isKinematic = true;
        hand.Player_Controller = rig.controller;
        hand.isLeft = true;
        crate.object().SetTag(HandController::kGrabbableTag);
    }
    // Lifts the crate clear and lets it fall onto the hand again: a new contact.
    void DropAgain() {
        crate.transform().SetPosition({0, 1.6f, 0});
        crate.SetVelocity(vec3(0));
        s.Steps(30);
    }
};

// The crate as it lands on the hand, and the reach input held meanwhile.
struct GrabCase {
    const char* name;
    const char* key;  // held from the start, or nullptr
    bool tagged;
    bool onBodyLayer;  // the crate is on the controller's ragdollLayer
    bool useControls;
    bool grabs;
    friend void PrintTo(const GrabCase& c, std::ostream* o) { *o << c.name; }
};

class RagdollHandGrab : public ::testing::TestWithParam<GrabCase> {};

TEST_P(RagdollHandGrab, JoinsWhatItTouchesWhileItsReachIsHeld) {
    const GrabCase& c = GetParam();
    HandScene h;
    if (!c.tagged) h.crate.object().SetTag("Untagged");
    if (c.onBodyLayer) h.crate.object().SetLayer(RagdollRig::kPartLayer);
    h.rig.controller->useControls = c.useControls;
    if (c.key) h.s.input.SetKey(c.key, true);
    h.s.Steps(30);
    EXPECT_EQ(h.hand.hasJoint, c.grabs);
    EXPECT_EQ(h.hand.GrabbedObject.Get(), c.grabs ? &h.crate : nullptr);
    FixedJoint* joint = h.hand.Joint();
    ASSERT_EQ(joint != nullptr, c.grabs);
    if (!c.grabs) return;
    EXPECT_EQ(joint->connectedBody.Get(), &h.crate);
    EXPECT_EQ(joint->breakForce, std::numeric_limits<float>::infinity());
    // Joined: the crate goes where the hand goes.
    const vec3 offset = h.crate.position() - h.handBody.position();
    h.handGoal = {2, 3, 0};
    h.s.Steps(50);
    EXPECT_NEAR(glm::distance(h.crate.position() - h.handBody.position(), offset), 0, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(, RagdollHandGrab,
                         ::testing::Values(GrabCase{"ReachHeld", kFire1Key, true, false, true, true},
                                           GrabCase{"NoReach", nullptr, true, false, true, false},
                                           GrabCase{"TheOtherHandsReach", kFire2Key, true, false, true, false},
                                           GrabCase{"NotGrabbable", kFire1Key, false, false, true, false},
                                           GrabCase{"OwnBodyEvenIfTagged", kFire1Key, true, true, true, false},
                                           GrabCase{"WithoutControls", kFire1Key, true, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RagdollHandContact, PressingTheReachWhileStillTouchingGrabsNothingUntilANewContact) {
    HandScene h;
    h.s.Steps(30);
    ASSERT_FALSE(h.hand.hasJoint);
    ASSERT_NEAR(h.crate.position().y, 1.35f, 0.05f) << "the crate rests on the hand";
    h.s.input.SetKey(kFire1Key, true);
    h.s.Steps(30);
    EXPECT_FALSE(h.hand.hasJoint);
    EXPECT_EQ(h.hand.Joint(), nullptr);
    h.DropAgain();
    EXPECT_TRUE(h.hand.hasJoint);
    EXPECT_EQ(h.hand.GrabbedObject.Get(), &h.crate);
}

TEST(RagdollHandRelease, ReleasingTheReachBreaksTheJointAtTheNextStepAndTheCrateFallsAway) {
    HandScene h;
    h.s.input.SetKey(kFire1Key, true);
    h.s.Steps(30);
    ASSERT_TRUE(h.hand.hasJoint);
    h.s.input.SetKey(kFire1Key, false);
    h.s.Steps(1);
    EXPECT_FALSE(h.hand.hasJoint);
    EXPECT_EQ(h.hand.GrabbedObject.Get(), nullptr);
    ASSERT_NE(h.hand.Joint(), nullptr) << "still there until the next step";
    EXPECT_EQ(h.hand.Joint()->breakForce, 0);
    h.s.Steps(1);
    EXPECT_EQ(h.hand.Joint(), nullptr);
    h.handGoal = {3, 1, 0};
    h.s.Steps(50);
    EXPECT_LT(h.crate.position().x, 1.5f) << "left behind";
    EXPECT_LT(h.crate.position().y, 0.5f) << "on the floor";
}

TEST(RagdollHandRelease, AJointBrokenByOtherCodeEmptiesTheHandWhileTheReachIsStillHeld) {
    HandScene h;
    h.s.input.SetKey(kFire1Key, true);
    h.s.Steps(30);
    ASSERT_TRUE(h.hand.hasJoint);
    h.hand.Joint()->breakForce = 0;  // as a climb start or an out-of-bounds volume does
    h.s.Steps(1);
    EXPECT_FALSE(h.hand.hasJoint);
    EXPECT_EQ(h.hand.GrabbedObject.Get(), nullptr);
    // The crate still lies on the hand: holding on does not grab it again.
    h.s.Steps(10);
    EXPECT_FALSE(h.hand.hasJoint);
}

TEST(RagdollHandRelease, WithoutControlsTheHandKeepsItsHold) {
    HandScene h;
    h.s.input.SetKey(kFire1Key, true);
    h.s.Steps(30);
    ASSERT_TRUE(h.hand.hasJoint);
    h.rig.controller->useControls = false;
    h.s.input.SetKey(kFire1Key, false);
    h.s.Steps(5);
    EXPECT_TRUE(h.hand.hasJoint);
    EXPECT_NE(h.hand.Joint(), nullptr);
}

TEST(RagdollHandMissingController, IsReportedOnceAndTheHandGrabsNothing) {
    HandScene h;
    h.hand.Player_Controller = nullptr;
    h.s.input.SetKey(kFire1Key, true);
    h.s.Steps(30);
    EXPECT_FALSE(h.hand.hasJoint);
    ASSERT_EQ(h.s.log.errors().size(), 1u);
    EXPECT_TRUE(h.s.log.HasError({"HandController on /Hand", "Player_Controller is not set"}));
}

}  // namespace
}  // namespace kw
