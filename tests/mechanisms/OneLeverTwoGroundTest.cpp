// The two-ground lever: E only, a one-second stroke on the physics step whose last step does not
// turn the handle, and both grounds moved by the first one's travel.
#include "game/mechanisms/OneLeverTwoGround.h"

#include "tests/mechanisms/MechanismsTestSupport.h"

namespace kw::mechanismstest {
namespace {

// A step whose multiples add up exactly, so a stroke is exactly 32 steps.
constexpr float kStep = 0.03125f;

class TwoGroundWorld : public MechanismWorld {
protected:
    TwoGroundWorld() {
        world.time().SetFixedDeltaTime(kStep);
        Object& o = world.CreateObject("Lever");
        device = &o.AddComponent<OneLeverTwoGround>();
        Animator& handle = Handle("Handle", &o.transform());
        Object& track = world.CreateObject("Track");
        track.transform().SetEulerAngles(vec3(0, 90, 0));  // forward along world x
        Object& first = world.CreateObject("Ground1", &track.transform());
        Object& second = world.CreateObject("Ground2", &track.transform());
        first.transform().SetLocalEulerAngles(vec3(0, 90, 0));  // forward along the track's +x
        second.transform().SetLocalPosition(vec3(0, 0, 3));
        device->lever = handle.transform();
        device->ground1 = first.transform();
        device->ground2 = second.transform();
        device->leverAnim = handle;
        Steps(1);
    }
    void Steps(int n) { Frames(n, kStep); }
    void PressE() {
        Frame(Key("E", true), kStep);
        Frame(Key("E", false), kStep);
    }
    float HandleAngle() const { return DeltaAngle(0, device->lever->localEulerAngles().z); }

    OneLeverTwoGround* device = nullptr;
};

TEST_F(TwoGroundWorld, TheStrokeEndsWithoutTurningTheHandleOnItsLastStep) {
    PressE();  // the stroke's first step is in the frame of the press
    EXPECT_TRUE(device->LeverKey);
    const int steps = 2 + FramesUntil([&] { return !device->LeverKey; }, 100, kStep);
    EXPECT_EQ(steps, 32);
    EXPECT_FALSE(device->LeverLeft);
    EXPECT_EQ(device->input, 0);
    // Rests one step's angle (|pivot| x 90 x step) short of -90.
    EXPECT_NEAR(HandleAngle(), -90 + 90 * kStep, 1e-3f);

    PressE();
    FramesUntil([&] { return !device->LeverKey; }, 100, kStep);
    EXPECT_TRUE(device->LeverLeft);
    EXPECT_NEAR(HandleAngle(), -90 * kStep, 1e-3f);  // and short of 0 on the way back
}

TEST_F(TwoGroundWorld, BothGroundsTravelByTheFirstOnesForwardAndHoldDuringAStroke) {
    Transform& first = *device->ground1;
    Transform& second = *device->ground2;
    PressE();
    const vec3 firstAt = first.localPosition(), secondAt = second.localPosition();
    Steps(10);  // the stroke runs: nothing moves
    EXPECT_EQ(first.localPosition(), firstAt);
    FramesUntil([&] { return !device->LeverKey; }, 100, kStep);
    Steps(20);
    const vec3 moved = first.localPosition() - firstAt;
    EXPECT_LT(moved.x, -1);  // toward the right stop
    EXPECT_NEAR(glm::distance(second.localPosition() - secondAt, moved), 0, 1e-4f);
    Steps(400);
    EXPECT_LE(first.localPosition().x, device->GroundRightPos);
    EXPECT_GT(first.localPosition().x, device->GroundRightPos - device->Speed * kStep - 1e-3f);
}

TEST_F(TwoGroundWorld, IsWorkedOnlyWithTheKeyAndNeverByTheTouchButton) {
    board->InteractionButtonDown = true;
    Steps(60);
    EXPECT_FALSE(device->LeverKey);
    EXPECT_FALSE(interaction->activeSelf());
    EXPECT_TRUE(device->leverAnim->GetBool("play"));
    PlaceCharacter(vec3(3, 0, 0));
    Steps(1);
    EXPECT_FALSE(device->leverAnim->GetBool("play"));
    PressE();
    EXPECT_FALSE(device->LeverKey);  // out of reach
    PlaceCharacter(vec3(0));
    Steps(1);
    EXPECT_FALSE(device->LeverKey);  // that press is not kept for later
}

TEST_F(TwoGroundWorld, AKeyPressInAFrameWithoutAPhysicsStepIsTakenByTheNextStep) {
    // Frames of a quarter step: the frame after one with a physics step has none.
    const float quarter = kStep / 4;
    int64_t steps = world.time().fixedStepCount();
    FramesUntil(
        [&] {
            const bool stepped = world.time().fixedStepCount() != steps;
            steps = world.time().fixedStepCount();
            return stepped;
        },
        8, quarter);
    steps = world.time().fixedStepCount();
    Frame(Key("E", true), quarter);
    ASSERT_EQ(world.time().fixedStepCount(), steps);
    Frame(Key("E", false), quarter);
    Frames(4, quarter);
    EXPECT_TRUE(device->LeverKey);
}

}  // namespace
}  // namespace kw::mechanismstest
