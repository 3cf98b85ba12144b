// The ragdoll's orbit camera: the mouse turns the orbit within its clamps, the camera settles on
// the orbit behind the body and looks at it, Escape quits, and the cursor is locked and hidden.
#include <gtest/gtest.h>

#include "game/ragdoll/CameraController.h"
#include "tests/ragdoll/CompanionRig.h"

namespace kw {
namespace {

using test::CompanionRig;
using test::PhysicsScene;

// Puts a camera controller into a physics scene with a small ragdoll and steps it under set mouse
// axes or set orbit angles. The angles decide a point behind the pelvis, the camera closes part of
// the distance to it at each physics step, and it is turned to look at the body. The scene must
// stay declared before the rig, because members are built in that order and the rig fills the
// scene in its constructor. The frame loop is registered as a service, and the quit test reads the
// request from that same loop.
struct Orbit {
    PhysicsScene s;
    CompanionRig rig{s, vec3(3, 1, 2)};
    CameraController* camera = nullptr;

    Orbit() {
        s.world.SetService<FrameLoop>(&s.loop);
        camera = &s.world.CreateObject("CameraController").AddComponent<CameraController>();
        camera->player = &rig.pelvis->transform();
    }
};

struct ClampCase {
    const char* name;
    float mouseY;
    int frames;
    float currentY;
    friend void PrintTo(const ClampCase& c, std::ostream* o) { *o << c.name; }
};

class CameraOrbitClamps : public ::testing::TestWithParam<ClampCase> {};

TEST_P(CameraOrbitClamps, KeepCurrentYBetweenTheAngles) {
    const ClampCase& c = GetParam();
    Orbit o;
    o.s.input.SetAxis("Mouse Y", c.mouseY);
    o.s.input.SetAxis("Mouse X", 1);
    o.s.Steps(c.frames);
    EXPECT_FLOAT_EQ(o.camera->currentY, c.currentY);
    EXPECT_FLOAT_EQ(o.camera->currentX, 5.0f * float(c.frames)) << "Mouse X turns by rotateSpeed a unit";
}

// The angle starts at 0 and is clamped after each frame's change of 5. One frame down gives -5,
// which is held at -10; the next three give -15, -20 and -25. That is why a single frame down
// looks the same as no movement, and 20 frames end at the lower bound of -45.
INSTANTIATE_TEST_SUITE_P(, CameraOrbitClamps,
                         ::testing::Values(ClampCase{"MouseUpRaisesToMaxAngle", 1, 20, -10},
                                           ClampCase{"MouseDownLowersToMinAngle", -1, 20, -45},
                                           ClampCase{"OneFrameDownFromTheTop", -1, 1, -10},
                                           ClampCase{"FourFramesDown", -1, 4, -25},
                                           ClampCase{"StillStartsAtTheTop", 0, 3, -10}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FollowCase {
    const char* name;
    float currentX, currentY;
    float elevation;  // degrees of the camera above the target, seen from the target
    friend void PrintTo(const FollowCase& c, std::ostream* o) { *o << c.name; }
};

class CameraFollow : public ::testing::TestWithParam<FollowCase> {};

TEST_P(CameraFollow, SettlesOnTheOrbitAndLooksAtThePlayer) {
    const FollowCase& c = GetParam();
    Orbit o;
    o.camera->positionOffset = vec3(0, 0.5f, 0);
    // The first step lets the controller start and clamp its angles before the case's own values
    // are put in.
    o.s.Steps(1);
    o.camera->currentX = c.currentX;
    o.camera->currentY = c.currentY;
    // Each step leaves three quarters of the distance, so after 80 steps about 1e-10 of it
    // remains, far within the tolerance below.
    o.s.Steps(80);
    const vec3 target = o.rig.pelvis->transform().position();
    const Transform& view = o.rig.camera->transform();
    // Both angles enter with their sign turned: a currentY of -45 becomes a pitch of 45, which
    // lifts the camera above the body.
    const vec3 expected = target + Euler(-c.currentY, -c.currentX, 0) * vec3(0, 1, -10);
    EXPECT_LT(glm::distance(view.position(), expected), 1e-3f);
    // (0, 1, -10) turned up by the orbit: the camera rises by the elevation above its offset's own.
    const vec3 d = view.position() - target;
    const float rise = Degrees(std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)));
    // The offset (0, 1, -10) already rises by about 5.71 degrees, and the pitch adds to that: the
    // lowest case expects 10 + 5.71 = 15.71 degrees.
    EXPECT_NEAR(rise, c.elevation + Degrees(std::atan2(1.0f, 10.0f)), 0.01f);
    // positionOffset moves the point looked at, half a unit above the pelvis, but not the orbit
    // position checked above.
    const vec3 look = glm::normalize(target + o.camera->positionOffset - view.position());
    EXPECT_GT(glm::dot(view.forward(), look), 0.99999f);
}

INSTANTIATE_TEST_SUITE_P(, CameraFollow,
                         ::testing::Values(FollowCase{"Lowest", 0, -10, 10}, FollowCase{"Highest", 0, -45, 45},
                                           FollowCase{"TurnedRight", 90, -20, 20},
                                           FollowCase{"TurnedBack", -180, -30, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CameraController, MovesAQuarterOfTheRemainingWayEachPhysicsStep) {
    Orbit o;
    o.s.Steps(1);
    // With the mouse still, currentY rests at its upper bound of -10 and currentX at 0, hence a
    // pitch of 10 and no turn. The pelvis has no gravity, so the goal stays in place during the
    // measured step.
    const vec3 target = o.rig.pelvis->transform().position() + Euler(10, 0, 0) * vec3(0, 1, -10);
    const vec3 before = o.rig.camera->transform().position();
    o.s.Steps(1);
    EXPECT_LT(glm::distance(o.rig.camera->transform().position(), before + (target - before) * 0.25f), 1e-4f);
}

TEST(CameraController, LocksAndHidesTheCursorAndTakesTheMainCamera) {
    Orbit o;
    // Creating the controller must leave the cursor alone; the lock comes with the first step.
    EXPECT_EQ(o.s.input.cursorLockState(), CursorLockMode::None);
    o.s.Steps(1);
    EXPECT_EQ(o.s.input.cursorLockState(), CursorLockMode::Locked);
    EXPECT_FALSE(o.s.input.cursorVisible());
    EXPECT_EQ(o.camera->cam.Get(), o.rig.camera);
}

TEST(CameraController, EscapeQuitsTheApplication) {
    Orbit o;
    o.s.Steps(3);
    EXPECT_FALSE(o.s.loop.quitRequested());
    o.s.loop.inputHooks.push_back([&o] { o.s.input.SetKey("Escape", true); });
    o.s.Steps(1);
    EXPECT_TRUE(o.s.loop.quitRequested());
    EXPECT_TRUE(o.s.log.errors().empty());
}

}  // namespace
}  // namespace kw
