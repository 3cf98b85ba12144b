// The ragdoll's out-of-bounds reset: the body carried back with the velocity of its last body, the
// hands emptied, the controls given back, the camera carried along or left to catch up, the
// re-entry guard, and which layers set it off.
#include <gtest/gtest.h>

#include "game/ragdoll/CameraController.h"
#include "game/ragdoll/PlayerOutOfBounds.h"
#include "tests/ragdoll/CompanionRig.h"

namespace kw {
namespace {

using test::CompanionRig;
using test::PhysicsScene;

// Lets a ragdoll with hands, camera and controller fall into a wide trigger volume and checks the
// state at the end of the frame in which the reset ran. Fall builds the scene, wires the volume by
// hand and runs one step so that it starts; each test then adjusts velocities, camera or guard
// before RunToReset steps on. The volume's ragdollParts list, empty until a reset fills it, is the
// sign that one has happened.
const vec3 kResetPoint{0, 5, 0};
constexpr float kFall = -15;
constexpr float kNear = 1e-4f;

struct Fall {
    // Must stay declared before rig, which is built from it and has to be destroyed first.
    PhysicsScene s;
    CompanionRig rig{s, vec3(0, -10, 0)};
    PlayerOutOfBounds* volume = nullptr;

    explicit Fall(bool instantCameraUpdate = false) {
        Object& reset = s.world.CreateObject("ResetPoint");
        reset.transform().SetPosition(kResetPoint);
        volume = &s.Trigger("OutOfBounds", vec3(0, -20, 0), vec3(100, 2, 100)).AddComponent<PlayerOutOfBounds>();
        volume->playerController = rig.controller;
        volume->ragdollPlayer = rig.pelvis;
        volume->ragdollRoot = rig.armature;
        volume->rightHandController = rig.rightHand;
        volume->leftHandController = rig.leftHand;
        volume->resetPoint = &reset.transform();
        volume->instantCameraUpdate = instantCameraUpdate;
        s.Steps(1);  // starts: the volume finds the main camera
        // Set after the starting step, so the fall begins at exactly this speed.
        rig.SetVelocity(vec3(0, kFall, 0));
    }
    // Frames of one step each until the reset has run (the frame ends right after it), or 100.
    bool RunToReset() {
        // Works once per Fall: the list stays filled after a reset, so a second call would return
        // true without running a step.
        for (int i = 0; i < 100 && volume->ragdollParts.empty(); ++i) s.Steps(1);
        return !volume->ragdollParts.empty();
    }
};

TEST(PlayerOutOfBounds, AFallingRagdollArrivesAtTheResetPointWithTheVelocityOfItsLastBody) {
    Fall f;
    Rigidbody& crate = f.s.DynamicBox("Crate", vec3(1.2f, -9.4f, 0), vec3(0.3f));
    crate.useGravity = false;
    CompanionRig::Hold(f.s, *f.rig.rightHand, crate);
    // A small offset for the reset to undo; from zero, the check on the armature's local position
    // would prove nothing.
    f.rig.armature->transform().SetLocalPosition(vec3(0, 0.1f, 0));
    f.s.Steps(1);
    // The step above lets the new grab joint act and may change speeds, so all are set again. The
    // crate gets the same fall as the body, so that it does not drag on the hand.
    crate.SetVelocity(vec3(0, kFall, 0));
    f.rig.SetVelocity(vec3(0, kFall, 0));
    // The sideways 0.5 is given to one body alone, so finding it in storedVelocity and on the
    // other bodies shows which one was copied.
    const vec3 last(0.5f, kFall, 0);
    f.rig.bodies.back()->SetVelocity(last);  // the left hand, last in hierarchy order
    // Without a held object, the checks that the hand was emptied would pass for nothing.
    ASSERT_TRUE(f.rig.rightHand->hasJoint);

    ASSERT_TRUE(f.RunToReset());
    EXPECT_LT(glm::distance(f.rig.pelvis->transform().position(), kResetPoint), kNear);
    EXPECT_LT(glm::length(f.rig.armature->transform().localPosition()), kNear);
    ASSERT_FALSE(f.volume->ragdollParts.empty());
    EXPECT_EQ(f.volume->ragdollParts.back().Get(), f.rig.bodies.back());
    EXPECT_LT(glm::distance(f.volume->storedVelocity, last), kNear);
    for (const Ref<Rigidbody>& body : f.volume->ragdollParts) {
        EXPECT_LT(glm::distance(body->velocity(), last), kNear) << body->object().name();
        EXPECT_FALSE(body->isKinematic) << body->object().name();
    }
    // The joint still exists in the frame of the reset, with a break force of 0, and the physics
    // removes it in the next step. These checks must therefore come before the extra step below.
    ASSERT_NE(f.rig.rightHand->Joint(), nullptr);
    EXPECT_EQ(f.rig.rightHand->Joint()->breakForce, 0) << "the grab joint is broken";
    EXPECT_FALSE(f.rig.rightHand->hasJoint);
    EXPECT_FALSE(f.rig.rightHand->GrabbedObject);
    EXPECT_TRUE(f.rig.rightHand->object().activeSelf());
    EXPECT_TRUE(f.rig.leftHand->object().activeSelf());
    EXPECT_TRUE(f.rig.controller->useControls);
    EXPECT_FALSE(f.volume->checkedTrigger);
    f.s.Steps(1);
    EXPECT_EQ(f.rig.rightHand->Joint(), nullptr) << "the grab joint is gone at the next step";
    EXPECT_TRUE(f.s.log.errors().empty());
}

TEST(PlayerOutOfBounds, CarriesTheCameraAlongKeepingItsOffsetWhenInstant) {
    Fall f(true);
    f.s.Steps(3);
    ASSERT_EQ(f.volume->cam.Get(), f.rig.camera);
    Transform& camera = f.rig.camera->transform();
    const vec3 start = camera.position();
    vec3 offset = start - f.rig.armature->transform().position();
    // Follow the body's fall in lockstep, as a camera rig would, up to the reset.
    test::EveryStep(f.s, [&] { camera.SetPosition(f.rig.armature->transform().position() + offset); });
    ASSERT_TRUE(f.RunToReset());
    // The camera is placed once per step, so the body may have moved one step further: 15 × 0.02 =
    // 0.3, plus a little rounding.
    EXPECT_LT(glm::distance(camera.position() - f.rig.armature->transform().position(), offset), 0.31f);
    // Excludes the case where neither the body nor the camera moved, which would also keep the
    // offset.
    EXPECT_GT(glm::distance(camera.position(), start), 1.0f) << "the camera moved with the body";
}

TEST(PlayerOutOfBounds, LeavesTheCameraToCatchUpBySmoothingWhenNotInstant) {
    Fall f(false);
    CameraController& follow = f.s.world.CreateObject("Follow").AddComponent<CameraController>();
    follow.player = &f.rig.pelvis->transform();
    Transform& camera = f.rig.camera->transform();
    // The place the follower steers for, one unit above and ten behind the player, turned by its
    // current angles. Computed anew at each call because the body keeps moving.
    auto target = [&] {
        return f.rig.pelvis->transform().position() + Euler(-follow.currentY, -follow.currentX, 0) * vec3(0, 1, -10);
    };
    ASSERT_TRUE(f.RunToReset());
    // The body jumps from near y = -20 up to 5, so a camera left behind is more than 20 units from
    // its new target.
    EXPECT_GT(glm::distance(camera.position(), target()), 20.0f) << "the reset left the camera where it was";
    // A lag d settles where d = (d + 0.3) × 3/4, which gives 0.9. After 40 steps, 0.75 to the 40th
    // power leaves almost nothing of the initial jump.
    f.s.Steps(40);
    // Behind a body still falling at 15 per second, a quarter of the way a step lags 0.9 behind.
    EXPECT_LT(glm::distance(camera.position(), target()), 1.5f);
}

TEST(PlayerOutOfBounds, IgnoresEverythingWhileAResetRuns) {
    Fall f;
    // Set by hand to stand for a reset in progress, so the volume should ignore the bodies passing
    // through.
    f.volume->checkedTrigger = true;
    f.s.Steps(100);
    EXPECT_TRUE(f.volume->ragdollParts.empty());
    // Shows that the body really crossed the volume: 100 steps at 15 per second cover 30 units,
    // from -10 to about -40.
    EXPECT_LT(f.rig.pelvis->transform().position().y, -25.0f) << "fell through the volume";
}

struct LayerCase {
    const char* name;
    int layer;
    bool resets;
    friend void PrintTo(const LayerCase& c, std::ostream* o) { *o << c.name; }
};

class PlayerOutOfBoundsLayers : public ::testing::TestWithParam<LayerCase> {};

TEST_P(PlayerOutOfBoundsLayers, ResetOnlyForTheBodysOwnLayers) {
    const LayerCase& c = GetParam();
    Fall f;
    // Stops the rig above the volume, so that the probe alone enters it and its layer decides the
    // outcome.
    f.rig.SetVelocity(vec3(0));
    Rigidbody& probe = f.s.DynamicBox("Probe", vec3(5, -15, 0), vec3(0.3f));
    probe.object().SetLayer(c.layer);
    probe.useGravity = false;
    f.s.Steps(1);
    probe.SetVelocity(vec3(0, kFall, 0));
    EXPECT_EQ(f.RunToReset(), c.resets);
    // The pelvis must be moved although the probe is what touched the volume, and must stay away
    // from the reset point for the other layers.
    EXPECT_EQ(glm::distance(f.rig.pelvis->transform().position(), kResetPoint) < kNear, c.resets);
}

INSTANTIATE_TEST_SUITE_P(, PlayerOutOfBoundsLayers,
                         ::testing::Values(LayerCase{"Player", CompanionRig::kPlayerLayer, true},
                                           LayerCase{"Ragdoll", CompanionRig::kRagdollLayer, true},
                                           LayerCase{"Default", 0, false}, LayerCase{"Unnamed", 20, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kw
