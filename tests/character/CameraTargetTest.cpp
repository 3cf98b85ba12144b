// The camera target: its registration before the first frame, the recorded rest pose, the
// level-end sway around the level's endAngle on the scaled clock, and the glide to the end
// viewpoint on the real clock.
#include <gtest/gtest.h>

#include "game/character/CameraTarget.h"
#include "game/common/GameManager.h"
#include "game/common/Level.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace kw {
namespace {

// Runs a CameraTarget frame by frame and checks the pose and state it leaves behind. TargetScene
// gives it a parent, a manager and a level; a test then steps one frame, in which the target
// registers and records its rest pose, before it sets anim for the sway or endAnim for the glide.
// Both motions write to the same transform and can run together. CameraTarget::target and
// GameManager::manager are static and shared between scenes, so tests set or clear them where the
// result depends on it.
constexpr float kFrame = Time::kFixedStep;

// A character with a camera-target child, and a level manager (left inactive, so only its
// registration matters) whose active level has an endAngle.
struct TargetScene : test::PhysicsScene {
    // These initialisers run in declaration order, after the base that holds world: the target
    // object needs the character's transform as its parent.
    Object& character = world.CreateObject("Player");
    Object& targetObject = world.CreateObject("PlayerCameraRoot", &character.transform());
    CameraTarget& target = targetObject.AddComponent<CameraTarget>();
    Level* level = nullptr;

    TargetScene() {
        character.transform().SetPositionAndRotation(vec3(3, 0, 4), Euler(0, 40, 0));
        targetObject.transform().SetLocalPosition(vec3(0, 1.4f, 0));
        targetObject.transform().SetLocalRotation(Euler(10, 20, 0));
        Object& managerObject = world.CreateObject("GameManager");
        managerObject.SetActive(false);
        GameManager& gm = managerObject.AddComponent<GameManager>();
        GameManager::manager = &gm;
        Object& levelObject = world.CreateObject("Level1");
        levelObject.SetActive(false);
        level = &levelObject.AddComponent<Level>();
        gm.activeLevel = level;
    }
    // Local, because the parent's own yaw of 40 would be part of a world angle, while the sway
    // sets the local one.
    float localYaw() const { return targetObject.transform().localEulerAngles().y; }
    float SwayAfter(float seconds) {
        // Rounds to whole frames, since a quotient just below 50 would lose a frame if it were
        // truncated.
        Steps(int(std::lround(seconds / kFrame)));
        return target.input;
    }
};

TEST(CameraTargetRegistry, RegistersBeforeItsFirstFrameAndTheLastToStartWins) {
    TargetScene s;
    // Cleared so that the pointer found after the step must have been written by this scene and
    // not left by another.
    CameraTarget::target = nullptr;
    EXPECT_FALSE(CameraTarget::target) << "not at creation";
    s.Steps(1);
    EXPECT_EQ(CameraTarget::target.Get(), &s.target);
    // A character created inactive registers its target only once it has been active for a frame.
    Object& other = s.world.CreateObject("Other");
    other.SetActive(false);
    CameraTarget& second = s.world.CreateObject("Root", &other.transform()).AddComponent<CameraTarget>();
    s.Steps(2);
    EXPECT_EQ(CameraTarget::target.Get(), &s.target);
    other.SetActive(true);
    s.Steps(1);
    EXPECT_EQ(CameraTarget::target.Get(), &second);
}

TEST(CameraTargetSetup, RestoresTheRecordedLocalPoseUnderANewParent) {
    TargetScene s;
    s.Steps(1);
    EXPECT_EQ(s.target.startPos, vec3(0, 1.4f, 0));
    // Taken far from its rest pose first, so Setup has to bring back the recorded one. The new
    // parent is turned about y only, which leaves the offset (0, 1.4, 0) upright: the world height
    // becomes 2 + 1.4 = 3.4.
    s.targetObject.transform().SetParent(nullptr);
    s.targetObject.transform().SetPositionAndRotation(vec3(50, 7, -3), Euler(0, 200, 0));
    Object& next = s.world.CreateObject("NextCharacter");
    next.transform().SetPositionAndRotation(vec3(-10, 2, 0), Euler(0, 90, 0));
    s.targetObject.transform().SetParent(&next.transform());
    s.target.Setup();
    EXPECT_EQ(s.targetObject.transform().localPosition(), vec3(0, 1.4f, 0));
    // A quaternion and its negative are the same rotation, hence the absolute value of the dot
    // product.
    EXPECT_NEAR(std::abs(glm::dot(s.targetObject.transform().localRotation(), Euler(10, 20, 0))), 1.0f, 1e-6f);
    vec3 world = s.targetObject.transform().position();
    EXPECT_NEAR(world.x, -10, 1e-4f);
    EXPECT_NEAR(world.y, 3.4f, 1e-4f);
}

// The sway starts toward lower yaw at 2.5 degrees per scaled second, turns at -5 and +5.
TEST(CameraTargetSway, SweepsFiveDegreesEitherSideOfTheLevelsEndAngle) {
    struct Row {
        float seconds;  // since the sway started
        float offset;   // expected input, degrees
    };
    TargetScene s;
    s.level->endAngle = 120;
    s.Steps(1);
    s.target.anim = true;
    float elapsed = 0;
    // The input is a triangle wave with a period of 8 s: -5 at 2 s, 0 at 4 s, 5 at 6 s and -5
    // again at 10 s. The rows give total time, so only the difference from the row before is
    // stepped, such as 2 s between 4 and 6.
    for (const Row& r : {Row{0.02f, -0.05f}, Row{1, -2.5f}, Row{2, -5}, Row{3, -2.5f}, Row{4, 0}, Row{6, 5}, Row{8, 0},
                         Row{10, -5}, Row{11, -2.5f}}) {
        float input = s.SwayAfter(r.seconds - elapsed);
        elapsed = r.seconds;
        // The turn at each end may fall a frame late through rounding.
        EXPECT_NEAR(input, r.offset, 0.051f) << "after " << r.seconds << " s";
        EXPECT_NEAR(DeltaAngle(s.localYaw(), 120 + r.offset), 0.0f, 0.052f) << "after " << r.seconds << " s";
    }
    EXPECT_TRUE(s.target.fanim);
    EXPECT_FLOAT_EQ(s.target.startY, 120);
}

TEST(CameraTargetSway, StandsStillAtTimeScaleZeroAndTakesTheCentreOncePerCycle) {
    TargetScene s;
    s.level->endAngle = 30;
    s.Steps(1);
    s.target.anim = true;
    // Lets the input move away from 0 first; otherwise a sway that pauses could not be told from
    // one that never started.
    s.Steps(20);
    const float input = s.target.input;
    s.world.time().SetTimeScale(0);
    s.Steps(20);
    EXPECT_FLOAT_EQ(s.target.input, input);
    s.world.time().SetTimeScale(1);
    // A later endAngle is not taken until fanim is cleared.
    s.level->endAngle = 250;
    s.Steps(1);
    EXPECT_FLOAT_EQ(s.target.startY, 30);
    // Clearing fanim makes the next frame read endAngle again. The yaw is compared with the
    // current input, so the check does not depend on where in the sweep that frame falls.
    s.target.fanim = false;
    s.Steps(1);
    EXPECT_FLOAT_EQ(s.target.startY, 250);
    EXPECT_NEAR(DeltaAngle(s.localYaw(), 250 + s.target.input), 0.0f, 1e-3f);
}

TEST(CameraTargetSway, WithoutALevelManagerItReportsAndSwaysAroundZero) {
    TargetScene s;
    // Cleared after the scene's constructor has set it. The centre is then 0, so the local yaw
    // equals the input.
    GameManager::manager = nullptr;
    s.Steps(1);
    s.target.anim = true;
    s.Steps(2);
    EXPECT_TRUE(s.log.HasError({"PlayerCameraRoot", "endAngle"}));
    EXPECT_NEAR(DeltaAngle(s.localYaw(), s.target.input), 0.0f, 1e-3f);
}

TEST(CameraTargetGlide, MovesTwiceTheRealFrameTimeOfTheWayEachFrameEvenWhilePaused) {
    TargetScene s;
    Object& end = s.world.CreateObject("EndCamera");
    end.transform().SetPositionAndRotation(vec3(13, 9.4f, -6), Euler(15, 250, 0));
    s.Steps(1);
    s.targetObject.transform().SetParent(nullptr);
    // Set before endAnim, because a frame with endAnim on and no viewpoint reports an error.
    s.target.endAnimTransform = &end.transform();
    s.target.endAnim = true;
    s.world.time().SetTimeScale(0);

    vec3 start = s.targetObject.transform().position();
    s.Steps(1);
    // With a frame of 0.02 s, t is 0.04: each frame covers 4% of what remains, so 50 frames leave
    // 0.96^50, about 13%. The end is approached ever more slowly, which is why it is checked only
    // after hundreds of frames and with a tolerance.
    const float t = 2 * kFrame;
    vec3 expected = start + (end.transform().position() - start) * t;
    vec3 p = s.targetObject.transform().position();
    EXPECT_NEAR(glm::length(p - expected), 0.0f, 1e-4f);

    // The remaining way shrinks by (1 - t) every frame.
    float remaining = glm::length(end.transform().position() - p);
    s.Steps(50);
    float after = glm::length(end.transform().position() - s.targetObject.transform().position());
    EXPECT_NEAR(after, remaining * std::pow(1 - t, 50.0f), 1e-3f);
    s.Steps(400);
    EXPECT_NEAR(glm::length(end.transform().position() - s.targetObject.transform().position()), 0.0f, 1e-3f);
    EXPECT_NEAR(std::abs(glm::dot(s.targetObject.transform().rotation(), end.transform().rotation())), 1.0f, 1e-5f);
}

TEST(CameraTargetGlide, RotationGoesTheShortWayAndStaysNormalised) {
    TargetScene s;
    Object& end = s.world.CreateObject("EndCamera");
    end.transform().SetPositionAndRotation(vec3(0), Euler(0, 350, 0));
    s.Steps(1);
    s.targetObject.transform().SetParent(nullptr);
    s.targetObject.transform().SetRotation(Euler(0, 10, 0));
    s.target.endAnimTransform = &end.transform();
    s.target.endAnim = true;
    s.Steps(1);
    quat r = s.targetObject.transform().rotation();
    EXPECT_NEAR(glm::length(r), 1.0f, 1e-5f);
    float yaw = s.targetObject.transform().eulerAngles().y;
    EXPECT_LT(DeltaAngle(10, yaw), 0.0f) << "toward 350 through 0";
    // The short way from 10 to 350 is -20 degrees, not +340. With a frame of 0.02 s the first step
    // turns 4% of that, -0.8 degrees.
    EXPECT_NEAR(DeltaAngle(10, yaw), -20 * 2 * kFrame, 0.05f);
}

TEST(CameraTargetGlide, GoesOnAfterSetupAndRunsBesideTheSway) {
    TargetScene s;
    s.level->endAngle = 0;
    Object& end = s.world.CreateObject("EndCamera");
    end.transform().SetPositionAndRotation(vec3(0, 20, 0), kIdentity);
    s.Steps(1);
    s.target.endAnimTransform = &end.transform();
    s.target.endAnim = true;
    s.Steps(30);
    const float heightAfterGlide = s.targetObject.transform().position().y;
    EXPECT_GT(heightAfterGlide, 5.0f);
    s.target.Setup();
    EXPECT_NEAR(s.targetObject.transform().position().y, 1.4f, 1e-4f);
    s.Steps(1);
    EXPECT_TRUE(s.target.endAnim) << "nothing clears it";
    // The glide is still on and starts over from the restored height: with a frame of 0.02 s, 1.4
    // + 18.6 * 0.04 = 2.144.
    EXPECT_NEAR(s.targetObject.transform().position().y, 1.4f + (20 - 1.4f) * 2 * kFrame, 1e-3f);
    // Both in one frame: the sway writes the local yaw, then the glide moves from there.
    s.target.anim = true;
    s.Steps(1);
    EXPECT_FLOAT_EQ(s.target.input, -2.5f * kFrame);
}

TEST(CameraTargetGlide, MissingEndViewpointIsReportedOnce) {
    TargetScene s;
    s.Steps(1);
    s.target.endAnim = true;
    s.Steps(5);
    EXPECT_TRUE(s.log.HasError({"PlayerCameraRoot", "endAnimTransform"}));
    // Five frames ran without a viewpoint, so a report made on each frame would leave five errors
    // here.
    EXPECT_EQ(s.log.errors().size(), 1u);
}

}  // namespace
}  // namespace kw
