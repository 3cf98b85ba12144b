// The virtual-camera rig: third-person follow placement, damping, camera collision, choosing the
// rig by priority, blends on switches, and when the brain runs in the frame.
#include <gtest/gtest.h>

#include <ostream>

#include "engine/ui/Camera.h"
#include "platform/CameraBrain.h"
#include "platform/VirtualCamera.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace kw {
namespace {

// Compares each axis by itself, and the label says which check failed, since the reported line is
// always one of these three. Expects are used so that a miss on one axis does not hide the others.
void ExpectNear(vec3 actual, vec3 expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A world with physics stepped by the real frame loop (one fixed step per 0.02 s frame), a main
// camera with a brain, and a target to follow.
struct RigScene : test::PhysicsScene {
    // Members are initialised in the order they are declared, so cameraObject must stay ahead of
    // camera and brain, which are added to it.
    Object& cameraObject;
    Camera& camera;
    CameraBrain& brain;
    Object& target;

    RigScene()
        : cameraObject(world.CreateObject("Main Camera")),
          camera(cameraObject.AddComponent<Camera>()),
          brain(cameraObject.AddComponent<CameraBrain>()),
          target(world.CreateObject("Target")) {
        // Runs for each scene, and the registry test calls it too, so registering the same types
        // repeatedly in one process has to work.
        RegisterCameraRigTypes();
        cameraObject.SetTag("MainCamera");
    }

    // A rigid rig straight behind the target (no shoulder, no arm, no damping).
    VirtualCamera& Rig(const std::string& name, int priority, float distance = 5) {
        // Clears whatever would move the camera off the line behind the target, so a test can turn
        // on the one setting it is about and compute the rest by hand. Changes made to the
        // returned rig before the first frame count from that frame.
        Object& o = world.CreateObject(name);
        auto& rig = o.AddComponent<VirtualCamera>();
        rig.follow = &target.transform();
        rig.priority = priority;
        rig.cameraDistance = distance;
        rig.shoulderOffset = vec3(0);
        rig.verticalArmLength = 0;
        rig.damping = vec3(0);
        return rig;
    }
    // A rig with no target: its pose is its own transform.
    VirtualCamera& FixedRig(const std::string& name, int priority, vec3 position, float yaw, float fov = 60) {
        // The follow target is left unset on purpose, since that is what makes the rig keep the
        // position and yaw given here.
        Object& o = world.CreateObject(name);
        o.transform().SetPositionAndRotation(position, Euler(0, yaw, 0));
        auto& rig = o.AddComponent<VirtualCamera>();
        rig.priority = priority;
        rig.fieldOfView = fov;
        return rig;
    }
    // Reads the camera's own transform, which is what the brain writes, so checks cover the rig's
    // result and any blend on top of it.
    vec3 cameraPosition() const { return cameraObject.transform().position(); }
};

TEST(PlatformCameraRigRegistry, RegistersRigComponentsForScenes) {
    RegisterCameraRigTypes();
    // Types are looked up by name and come back null when unknown. The assert below matters
    // because the rig's field list is read through this pointer.
    const TypeInfo* rig = Registry::Get().Find("VirtualCamera");
    const TypeInfo* brain = Registry::Get().Find("CameraBrain");
    ASSERT_NE(rig, nullptr);
    ASSERT_NE(brain, nullptr);
    // The names are plain strings, so renaming a member of the component without keeping its
    // registered name shows up here.
    for (const char* field : {"follow", "priority", "cameraDistance", "shoulderOffset", "verticalArmLength", "damping",
                              "cameraSide", "cameraCollisionFilter", "cameraRadius", "fieldOfView"}) {
        bool found = false;
        for (const FieldInfo& f : rig->fields) found = found || f.name == field;
        EXPECT_TRUE(found) << field;
    }
}

// ---- third-person placement

struct PlacementCase {
    const char* name;
    // Pitch, yaw and roll in that order. The test rebuilds the expected view from the first two
    // and puts 0 for the third.
    vec3 targetEuler;  // degrees
    float distance;
    vec3 shoulder;
    float arm;
    // Where the camera sits between the shoulders: 1 uses the shoulder's sideways offset as given,
    // 0 mirrors it and 0.5 cancels it.
    float side;
    vec3 expected;  // target at (1, 2, 3)
};
std::ostream& operator<<(std::ostream& os, const PlacementCase& c) { return os << c.name; }

class PlatformCameraRigPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlatformCameraRigPlacement, CameraSitsBehindTheTargetAtTheDistance) {
    const PlacementCase& c = GetParam();
    RigScene s;
    s.target.transform().SetPositionAndRotation(vec3(1, 2, 3), Euler(c.targetEuler));
    VirtualCamera& rig = s.Rig("Rig", 10, c.distance);
    rig.shoulderOffset = c.shoulder;
    rig.verticalArmLength = c.arm;
    rig.cameraSide = c.side;
    s.Steps(2);

    ExpectNear(s.cameraPosition(), c.expected, 1e-4f, c.name);
    // Looks along the target's forward, without its roll.
    quat noRoll = Euler(c.targetEuler.x, c.targetEuler.y, 0);
    // Forward alone would not reveal a roll, since rolling turns the view around that axis. The
    // check of up that follows does.
    ExpectNear(s.cameraObject.transform().forward(), noRoll * kForward, 1e-4f, "forward");
    ExpectNear(s.cameraObject.transform().up(), noRoll * kUp, 1e-4f, "up");
    // The rig's own transform carries the same pose.
    ExpectNear(rig.transform().position(), c.expected, 1e-4f, "rig transform");
}

// Each expected point is the target plus the turned shoulder plus the arm, minus forward times the
// distance. For the right shoulder that is (1, 2, 3) + (0, 0.5, -1) + (0, 1, 0) = (1, 3.5, 2), and
// going back 3 along +X gives (-2, 3.5, 2). The mirrored shoulder adds 1 to z instead, giving 4,
// and the centred one leaves it at 3. With a pitch of 30 the camera goes back 4 along a forward
// that drops by 0.5, so it rises by 2 to y = 4.
INSTANTIATE_TEST_SUITE_P(
    PlatformCameraRig, PlatformCameraRigPlacement,
    ::testing::Values(
        PlacementCase{"Straight", vec3(0), 5, vec3(0), 0, 1, vec3(1, 2, -2)},
        PlacementCase{"Yaw90FacesPlusX", vec3(0, 90, 0), 5, vec3(0), 0, 1, vec3(-4, 2, 3)},
        // Pitch 30 down: forward (0, -0.5, 0.866), so the camera rises behind.
        PlacementCase{"Pitch30", vec3(30, 0, 0), 4, vec3(0), 0, 1, vec3(1, 4, 3 - 4 * 0.8660254f)},
        PlacementCase{"RollIgnored", vec3(0, 0, 45), 5, vec3(0), 0, 1, vec3(1, 2, -2)},
        // Facing +X the right is -Z: shoulder (1, 0.5, 0) goes to (0, 0.5, -1), the arm lifts 1.
        PlacementCase{"ShoulderAndArmRightSide", vec3(0, 90, 0), 3, vec3(1, 0.5f, 0), 1, 1, vec3(-2, 3.5f, 2)},
        PlacementCase{"ShoulderMirroredLeftSide", vec3(0, 90, 0), 3, vec3(1, 0.5f, 0), 1, 0, vec3(-2, 3.5f, 4)},
        PlacementCase{"ShoulderCentred", vec3(0, 90, 0), 3, vec3(1, 0.5f, 0), 1, 0.5f, vec3(-2, 3.5f, 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlatformCameraRigFollow, RigidRigKeepsTheDistanceWhileTheTargetMovesAndTurns) {
    RigScene s;
    VirtualCamera& rig = s.Rig("Rig", 10, 8);
    for (int i = 0; i < 30; ++i) {
        // The yaw grows by 7 degrees a frame and reaches 203, so the run also passes 180, where an
        // angle taken from a rotation may change sign.
        s.target.transform().SetPositionAndRotation(vec3(0.3f * i, 0, 0.1f * i), Euler(0, 7.0f * i, 0));
        s.Steps(1);
        // Worked out from the target's pose in the same frame. A rig lagging by one frame would
        // miss by far more than the tolerance.
        vec3 expected = s.target.transform().position() - s.target.transform().forward() * 8.0f;
        ASSERT_NEAR(glm::distance(s.cameraPosition(), expected), 0, 1e-4f) << "frame " << i;
    }
    // Without damping the new distance has to be reached in full in the very next frame.
    rig.cameraDistance = 5;  // the game changes the distance at run time
    s.Steps(1);
    EXPECT_NEAR(glm::distance(s.cameraPosition(), s.target.transform().position()), 5, 1e-4f);
}

// ---- damping

TEST(PlatformCameraRigDamping, DampedAxisClosesTheGapGraduallyOnTheStatedCurve) {
    RigScene s;
    VirtualCamera& rig = s.Rig("Rig", 10, 5);
    rig.damping = vec3(0, 0, 0.5f);  // forward lags, right and up rigid
    s.Steps(2);
    ASSERT_NEAR(s.cameraPosition().z, -5, 1e-4f);

    // The wanted camera position jumps to z = 5 while the camera is at -5, which leaves a gap of
    // 10 to close along forward and 3 along right.
    s.target.transform().SetPosition(vec3(3, 0, 10));
    s.Steps(1);
    EXPECT_NEAR(s.cameraPosition().x, 3, 1e-4f) << "the rigid axis snaps";
    float previous = s.cameraPosition().z;
    // The first frame must already move, but not arrive: 10 * 0.01^(0.02 / 0.5) leaves about 8.3
    // of the gap, so z is near -3.3.
    EXPECT_GT(previous, -5);
    EXPECT_LT(previous, 5);
    // Starts at 2 because the step above was frame 1, and t counts from the jump. At frame 25, t
    // is 0.5 and 1% of the gap is left, so z must be 4.9.
    for (int frame = 2; frame <= 50; ++frame) {
        s.Steps(1);
        float z = s.cameraPosition().z;
        // Compared with the frame before, so the camera may neither stall nor swing back past its
        // goal.
        EXPECT_GT(z, previous) << "frame " << frame;
        previous = z;
        float t = 0.02f * frame;
        // 1% of the step left after the damping time: remaining = 10 * 0.01^(t / 0.5).
        float remaining = 10 * std::pow(0.01f, t / 0.5f);
        ASSERT_NEAR(5 - z, remaining, 1e-3f) << "frame " << frame;
    }
    EXPECT_NEAR(s.cameraPosition().z, 5, 1e-3f);
}

// With no time passing, the share of the gap that remains is 0.01^0 = 1, so the damped axis stays
// at z = -5. The rig itself must still run in those frames, or x would not get to 2.
TEST(PlatformCameraRigDamping, AtTimeScaleZeroDampedAxesHoldAndRigidAxesTrack) {
    RigScene s;
    VirtualCamera& rig = s.Rig("Rig", 10, 5);
    rig.damping = vec3(0, 0, 0.5f);
    s.Steps(2);
    s.world.time().SetTimeScale(0);
    s.target.transform().SetPosition(vec3(2, 0, 10));
    s.Steps(20);
    ExpectNear(s.cameraPosition(), vec3(2, 0, -5), 1e-4f, "held");
    s.world.time().SetTimeScale(1);
    // 100 frames are 2 s, four damping times, after which almost nothing of the gap is left.
    s.Steps(100);
    ExpectNear(s.cameraPosition(), vec3(2, 0, 5), 1e-3f, "caught up");
}

// ---- camera collision

struct CollisionCase {
    const char* name;
    int wallLayer;
    // Becomes the rig's collision filter, where bit n stands for layer n. Zero switches camera
    // collision off.
    uint32_t mask;
    bool trigger;
    bool pulledIn;
};
std::ostream& operator<<(std::ostream& os, const CollisionCase& c) { return os << c.name; }

class PlatformCameraRigCollision : public ::testing::TestWithParam<CollisionCase> {};

TEST_P(PlatformCameraRigCollision, WallOnACollisionLayerPullsTheCameraInFrontOfIt) {
    const CollisionCase& c = GetParam();
    RigScene s;
    // Target at the origin facing +Z; the desired camera position is (0, 0, -6); the wall's near
    // face is at z = -2.9.
    Object& wall = s.Box("Wall", vec3(0, 0, -3), vec3(4, 4, 0.2f));
    wall.SetLayer(c.wallLayer);
    // Layer and trigger flag are set before any frame, since the physics queries take them over
    // with a fixed step.
    wall.GetComponent<BoxCollider>()->isTrigger = c.trigger;
    VirtualCamera& rig = s.Rig("Rig", 10, 6);
    rig.cameraCollisionFilter = c.mask;
    rig.cameraRadius = 0.25f;
    s.Steps(3);

    vec3 p = s.cameraPosition();
    EXPECT_NEAR(p.x, 0, 1e-4f);
    EXPECT_NEAR(p.y, 0, 1e-4f);
    // If the camera were put at the wall's face without regard to its radius, it would sit at
    // -2.9. Keeping 0.25 clear gives -2.9 + 0.25 = -2.65.
    if (c.pulledIn) {
        EXPECT_GT(p.z, -2.9f + 0.2f) << "in front of the wall, the radius clear of it";
        EXPECT_LT(p.z, 0);
        EXPECT_NEAR(p.z, -2.65f, 0.05f);
    } else {
        // Nothing may hold the camera back here, so it has to be at the full distance of 6.
        EXPECT_NEAR(p.z, -6, 1e-4f);
    }
}

// The wall blocks when its layer's bit is among those in the filter, alone or with others. Layer 9
// against bit 8 does not block, and neither does a trigger, even on a layer the filter contains.
INSTANTIATE_TEST_SUITE_P(PlatformCameraRig, PlatformCameraRigCollision,
                         ::testing::Values(CollisionCase{"WallOnTheLayer", 8, 1u << 8, false, true},
                                           CollisionCase{"WallAmongSeveralLayers", 8, (1u << 3) | (1u << 8), false,
                                                         true},
                                           CollisionCase{"WallOnAnIgnoredLayer", 9, 1u << 8, false, false},
                                           CollisionCase{"CollisionOff", 8, 0, false, false},
                                           CollisionCase{"TriggerWall", 8, 1u << 8, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlatformCameraRigCollision, CameraGoesBackOutWhenTheWallIsGone) {
    RigScene s;
    Object& wall = s.Box("Wall", vec3(0, 0, -3), vec3(4, 4, 0.2f));
    VirtualCamera& rig = s.Rig("Rig", 10, 6);
    rig.cameraCollisionFilter = kAllLayers;
    s.Steps(3);
    ASSERT_GT(s.cameraPosition().z, -2.9f);
    // The rig must look for obstacles afresh instead of remembering the shortened distance. Two
    // frames are enough to be fully back at -6, so the way out is not eased over a longer time.
    wall.SetActive(false);
    s.Steps(2);
    EXPECT_NEAR(s.cameraPosition().z, -6, 1e-4f);
}

// ---- blends

struct BlendCase {
    const char* name;
    CameraBlendStyle style;
    // Counted from the frame after the switch, because the switching frame itself still shows the
    // old pose for every style but Cut.
    int framesAfterSwitch;  // of 0.02 s, with a 2 s blend
    float weight;           // the weight the stated curve gives there
};
std::ostream& operator<<(std::ostream& os, const BlendCase& c) { return os << c.name; }

class PlatformCameraRigBlend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(PlatformCameraRigBlend, SwitchBlendsPositionRotationAndFieldOfView) {
    const BlendCase& c = GetParam();
    RigScene s;
    s.brain.blendStyle = c.style;
    // The frame counts in the table hold only for this default: 2 s are 100 frames, so 50 frames
    // are halfway. Asserted so that a changed default fails here and not as a set of wrong
    // positions.
    ASSERT_EQ(s.brain.blendTime, 2.0f) << "default blend time";
    s.FixedRig("A", 10, vec3(0, 0, 0), 0, 60);
    VirtualCamera& b = s.FixedRig("B", 5, vec3(10, 0, 0), 90, 40);
    s.Steps(2);
    ASSERT_EQ(s.brain.activeRig()->object().name(), "A");
    ExpectNear(s.cameraPosition(), vec3(0), 1e-5f, "first rig is cut to");

    // Raising the priority of an enabled rig is enough to make the brain switch. The rig need not
    // be enabled again.
    b.priority = 20;
    s.Steps(1);  // the switch: the blend starts from where the camera was
    ASSERT_EQ(s.brain.activeRig(), &b);
    s.Steps(c.framesAfterSwitch);

    // One weight drives all three values. At 0.15625 the camera is at x = 1.5625, turned 14.06
    // degrees, with a field of view of 60 - 3.125 = 56.875.
    EXPECT_NEAR(s.cameraPosition().x, 10 * c.weight, 1e-3f);
    EXPECT_NEAR(s.cameraObject.transform().eulerAngles().y, 90 * c.weight, 1e-2f);
    EXPECT_NEAR(s.camera.fieldOfView, 60 - 20 * c.weight, 1e-3f);
}

// After 25 of 100 frames t is 0.25, and 3 * 0.0625 - 2 * 0.015625 gives 0.15625. The Cut row waits
// no extra frame, so its full weight must be there in the switching frame.
INSTANTIATE_TEST_SUITE_P(
    PlatformCameraRig, PlatformCameraRigBlend,
    ::testing::Values(BlendCase{"EaseInOutHalfway", CameraBlendStyle::EaseInOut, 50, 0.5f},
                      BlendCase{"EaseInOutQuarter", CameraBlendStyle::EaseInOut, 25, 0.15625f},  // 3t^2 - 2t^3
                      BlendCase{"EaseInOutThreeQuarters", CameraBlendStyle::EaseInOut, 75, 0.84375f},
                      BlendCase{"LinearQuarter", CameraBlendStyle::Linear, 25, 0.25f},
                      BlendCase{"EaseInOutDone", CameraBlendStyle::EaseInOut, 100, 1},
                      BlendCase{"CutAtOnce", CameraBlendStyle::Cut, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlatformCameraRigBlend, BlendEndsOnTheLiveRigAndAMidBlendSwitchStartsFromTheCamera) {
    RigScene s;
    s.brain.blendStyle = CameraBlendStyle::Linear;
    s.brain.blendTime = 1;
    s.FixedRig("A", 10, vec3(0, 0, 0), 0);
    VirtualCamera& b = s.FixedRig("B", 20, vec3(10, 0, 0), 0);
    // Disabled before the first frame. Otherwise B, with the higher priority, would be the rig cut
    // to at the start and there would be no blend from A.
    b.SetEnabled(false);
    s.Steps(2);
    b.SetEnabled(true);  // enabling a higher rig switches to it
    // One frame for the switch, then 25 of the 50 that a 1 s blend takes: half of the way to x =
    // 10.
    s.Steps(1 + 25);
    ASSERT_TRUE(s.brain.blending());
    ASSERT_NEAR(s.cameraPosition().x, 5, 1e-3f);

    // Starting the new blend from B's pose would make the camera jump to x = 10. It has to leave
    // from 5, and so is at 2.5 after half of the blend.
    b.SetEnabled(false);  // back to A, from x = 5
    s.Steps(1);
    EXPECT_NEAR(s.cameraPosition().x, 5, 1e-3f);
    s.Steps(25);
    EXPECT_NEAR(s.cameraPosition().x, 2.5f, 1e-3f);
    // 55 frames after the second switch, past the 50 the blend needs, so it must have ended
    // exactly on A.
    s.Steps(30);
    EXPECT_FALSE(s.brain.blending());
    EXPECT_NEAR(s.cameraPosition().x, 0, 1e-5f);
}

// ---- choosing the rig

TEST(PlatformCameraRigPriority, DisablingTheActiveRigHandsOverToTheNext) {
    RigScene s;
    s.brain.blendStyle = CameraBlendStyle::Cut;
    VirtualCamera& low = s.FixedRig("Low", 10, vec3(1, 0, 0), 0);
    VirtualCamera& high = s.FixedRig("High", 30, vec3(2, 0, 0), 0);
    VirtualCamera& middle = s.FixedRig("Middle", 20, vec3(3, 0, 0), 0);
    // One change and the rig that must be live a frame later. A null toggle changes nothing and
    // checks the starting state; a null expected rig means that none is left enabled.
    struct Step {
        VirtualCamera* toggle;
        bool enable;
        VirtualCamera* expected;
    };
    // High returns as soon as it is enabled, although Low was live. Disabling Low while High is
    // live changes nothing. Disabling High then leaves no rig, until Middle is enabled.
    const Step steps[] = {
        {nullptr, false, &high}, {&high, false, &middle}, {&middle, false, &low},   {&high, true, &high},
        {&low, false, &high},    {&high, false, nullptr}, {&middle, true, &middle},
    };
    // Keeps the x of the last live rig, so the step without a rig expects the camera to stay at
    // High's 2 and not to fall back to the origin.
    float lastX = 0;
    for (const Step& step : steps) {
        if (step.toggle) step.toggle->SetEnabled(step.enable);
        s.Steps(1);
        EXPECT_EQ(s.brain.activeRig(), step.expected)
            << (step.toggle ? step.toggle->object().name() : "start") << (step.enable ? " on" : " off");
        if (step.expected) lastX = step.expected->transform().position().x;
        EXPECT_NEAR(s.cameraPosition().x, lastX, 1e-5f) << "no rig: the camera stays";
    }
}

TEST(PlatformCameraRigPriority, TiesGoToTheRigEnabledLast) {
    RigScene s;
    s.brain.blendStyle = CameraBlendStyle::Cut;
    VirtualCamera& first = s.FixedRig("First", 10, vec3(1, 0, 0), 0);
    // Both rigs have priority 10, and this one is enabled later by being created later, so it wins
    // the first round.
    VirtualCamera& second = s.FixedRig("Second", 10, vec3(2, 0, 0), 0);
    s.Steps(1);
    EXPECT_EQ(s.brain.activeRig(), &second);
    // Turning the rig off and on makes it the latest enabled. Creation order alone would still
    // choose Second.
    first.SetEnabled(false);
    first.SetEnabled(true);
    s.Steps(1);
    EXPECT_EQ(s.brain.activeRig(), &first);
    // Destroys the live rig. The brain has to drop it and fall back to Second, not keep a
    // reference to something gone.
    s.world.Destroy(first.object());
    s.Steps(2);
    EXPECT_EQ(s.brain.activeRig(), &second);
    EXPECT_NEAR(s.cameraPosition().x, 2, 1e-5f);
}

TEST(PlatformCameraRigPriority, RigWhoseTargetWasDestroyedHoldsItsOwnPose) {
    RigScene s;
    VirtualCamera& rig = s.Rig("Rig", 10, 4);
    s.target.transform().SetPosition(vec3(0, 0, 10));
    s.Steps(2);
    ASSERT_NEAR(s.cameraPosition().z, 6, 1e-4f);
    // Until now the rig's own transform was written each frame with the followed pose, here z = 10
    // - 4 = 6. That is the pose it is left with once the target is gone.
    s.world.Destroy(s.target);
    s.Steps(3);
    // The link to the target turns false by itself when the target is destroyed. Nobody resets it
    // here.
    EXPECT_FALSE(rig.follow);
    EXPECT_NEAR(s.cameraPosition().z, 6, 1e-4f);
    EXPECT_TRUE(s.log.errors().empty());
}

// ---- when the brain runs

// Moves the target in LateUpdate, the way an orbit control turns its camera target.
class LateMover : public Behaviour {
public:
    KW_COMPONENT(LateMover, Behaviour)
    float x = 0;
    // Advances by 1 each frame, so a camera that is late by one frame is exactly 1 behind in x.
    void LateUpdate() override { transform().SetPosition(vec3(x += 1, 0, 0)); }
};

struct TimingCase {
    const char* name;
    bool driver;
    float lag;  // how far behind the camera is, in frames of the mover
};
std::ostream& operator<<(std::ostream& os, const TimingCase& c) { return os << c.name; }

class PlatformCameraRigTiming : public ::testing::TestWithParam<TimingCase> {};

// Without the driver, the brain places the camera before the target has moved in that frame, so it
// shows the target's previous position. With the driver, the camera is placed from a render hook
// once the LateUpdates are done, and the lag is gone.
TEST_P(PlatformCameraRigTiming, DriverInRenderHooksFollowsLateMovesInTheSameFrame) {
    const TimingCase& c = GetParam();
    RigScene s;  // the brain went live before the mover, so its LateUpdate runs first
    std::unique_ptr<CameraRigDriver> driver;
    if (c.driver) {
        driver = std::make_unique<CameraRigDriver>(s.world);
        // Holds driver by reference, so frames may only run while that local exists, which is the
        // case for the steps below.
        s.loop.renderHooks.push_back([&] { driver->Update(); });
    }
    s.Rig("Rig", 10, 5);
    auto& mover = s.target.AddComponent<LateMover>();
    s.Steps(5);
    // After 5 frames the mover is at 5, so the camera must be at 4 without the driver and at 5
    // with it.
    EXPECT_NEAR(s.cameraPosition().x, mover.x - c.lag, 1e-4f);
    EXPECT_NEAR(s.cameraPosition().z, -5, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(PlatformCameraRig, PlatformCameraRigTiming,
                         ::testing::Values(TimingCase{"LateUpdateOfTheBrain", false, 1},
                                           TimingCase{"DriverInRenderHooks", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kw
