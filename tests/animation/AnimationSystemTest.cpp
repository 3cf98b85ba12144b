// The animation system: which animators advance in the frame's animator step.
#include <gtest/gtest.h>

#include "tests/animation/AnimationTestSupport.h"

namespace kw {
namespace {

using test::AnimationWorld;
using test::ControllerFile;

// The single state names no clip. The tests count on its normalized time growing by 1 per second,
// so a step of 0.1 s reads as 0.1.
std::string Timer() { return ControllerFile(R"("states": [{"name": "Tick"}])"); }

float Time(Animator& a) { return a.GetCurrentStateInfo(0).normalizedTime; }

TEST(AnimationSystem, OnlyEnabledAnimatorsOnActiveObjectsAdvance) {
    AnimationWorld w;
    auto c = w.Load("animators/timer.json", Timer());
    Animator& on = w.Make("On", c);
    Animator& off = w.Make("Off", c);
    Animator& hidden = w.Make("Hidden", c);
    Animator& gone = w.Make("Gone", c);
    off.SetEnabled(false);
    hidden.object().SetActive(false);
    // On and Gone count; a disabled component and an inactive object both drop out.
    EXPECT_EQ(w.animation.animatorCount(), 2u);
    w.Frames(2, 0.1f);
    EXPECT_NEAR(Time(on), 0.2f, 1e-5f);
    // Exact comparison is fine here: an animator that got no step still holds its initial zero.
    EXPECT_EQ(Time(off), 0);
    EXPECT_EQ(Time(hidden), 0);

    off.SetEnabled(true);
    hidden.object().SetActive(true);
    w.world.Destroy(gone.object());
    w.animation.Advance(0.1f);  // Gone lives until the frame ends, but gets no more steps
    EXPECT_NEAR(Time(off), 0.1f, 1e-5f);
    EXPECT_NEAR(Time(hidden), 0.1f, 1e-5f);
    EXPECT_NEAR(Time(gone), 0.2f, 1e-5f);
    w.Frames(1, 0.1f);
    // The frame's end has removed Gone, leaving On, Off and Hidden.
    EXPECT_EQ(w.animation.animatorCount(), 3u);
    // Two frames, the direct Advance and the last frame make four steps of 0.1 s.
    EXPECT_NEAR(Time(on), 0.4f, 1e-5f);
}

TEST(AnimationSystem, ASystemMadeLaterTakesTheAnimatorsAlreadyEnabled) {
    test::TempContent files;
    auto file = files.Write("animators/timer.json", Timer());
    std::string error;
    auto c = AnimatorController::LoadAsset(file.string(), error);
    ASSERT_NE(c, nullptr) << error;
    World world;
    Animator& a = world.CreateObject("A").AddComponent<Animator>();
    // The animator is enabled before any system exists, so each system has to find it when
    // constructed.
    a.SetController(c);
    {
        AnimationSystem first(world);
        EXPECT_EQ(first.animatorCount(), 1u);
        first.Advance(0.25f);
    }
    // The end of the scope destroyed the first system, which must have withdrawn itself as the
    // world's service.
    EXPECT_EQ(world.service<AnimationSystem>(), nullptr);
    AnimationSystem second(world);
    second.Advance(0.25f);
    // 0.25 from each system adds up to 0.5, so the playback time belongs to the animator and
    // outlives the system that stepped it.
    EXPECT_NEAR(Time(a), 0.5f, 1e-5f);
    world.Destroy(a.object());
    // No frame loop runs in this test, so the deferred destroy has to be flushed by hand before
    // the count can drop.
    world.FlushDestroys();
    EXPECT_EQ(second.animatorCount(), 0u);
    second.Advance(0.25f);  // nothing left to step
}

}  // namespace
}  // namespace kw
