// Override controllers: the base controller's states and parameters with clips swapped by base clip
// name, from a file or made in code, given to an animator before or while it plays.
#include <gtest/gtest.h>

#include "tests/animation/AnimationTestSupport.h"

namespace kw {
namespace {

using test::AnimationWorld;
using test::ControllerFile;
using test::HoldClip;

// Plays a base controller and overrides of it, telling the clips apart by the height at which each
// one holds the arm. In the base, Idle is at 1 and Walk at 2; in the red override they are at 7
// and 5; clips made in code use other heights. SetUp loads the base before the override that
// refers to it by file name. The tests then give animators one or the other, advance frames and
// read ArmY, since a swapped clip shows in the pose once a frame has run.
class AnimationOverrides : public ::testing::Test {
protected:
    void SetUp() override {
        // The two transitions test "speed" against 0.5 from either side and set no duration. No
        // transition reads "ground"; its default of true is there to show whether parameters are
        // carried over or reset.
        base = w.Load("animators/plush.json", ControllerFile(R"(
            "parameters": [{"name": "speed", "type": "float"}, {"name": "ground", "type": "bool", "default": true}],
            "clips": {"Idle": )" + HoldClip("Arm", "position", "[0, 1, 0]", true) +
                                                             R"(,
                      "Walk": )" + HoldClip("Arm", "position", "[0, 2, 0]", true) +
                                                             R"(},
            "states": [
                {"name": "Idle", "motion": "Idle",
                 "transitions": [{"to": "Walk", "conditions": [{"parameter": "speed", "mode": "Greater", "value": 0.5}]}]},
                {"name": "Walk", "motion": "Walk",
                 "transitions": [{"to": "Idle", "conditions": [{"parameter": "speed", "mode": "Less", "value": 0.5}]}]}
            ])"));
        w.files.Write("animators/clips/red_walk.json",
                      R"({"format": "keyway-clip/1", "loop": true, "curves": [
                          {"path": "Arm", "property": "position", "keys": [[0, [0, 5, 0]]]}]})");
        // Replaces one clip from a file and one inline, covering both forms. The clips are listed
        // with Walk first, the reverse of the base.
        red = w.Load("animators/plush_red.json", R"({"format": "keyway-animator-override/1", "controller": "plush.json",
            "clips": {"Walk": "clips/red_walk.json", "Idle": )" +
                                                     HoldClip("Arm", "position", "[0, 7, 0]", true) + "}}");
    }

    // The name is free: an override is chosen by the base clip's name, so "BlueIdle" can stand in
    // for "Idle". The single key at time 0 holds the arm at y.
    static std::shared_ptr<AnimationClip> Hold(const std::string& name, float y) {
        auto clip = std::make_shared<AnimationClip>();
        clip->name = name;
        clip->loop = true;
        clip->AddCurve("Arm", CurveProperty::Position).AddKey(0, vec3(0, y, 0));
        return clip;
    }

    float ArmY(Animator& a) { return w.LocalPosition(a, "Arm").y; }

    AnimationWorld w;
    // Shared and const, so a test that wants other clips has to build an override controller of
    // its own.
    std::shared_ptr<const AnimatorController> base, red;
};

TEST_F(AnimationOverrides, AnOverrideFilePlaysTheBaseStatesWithItsOwnClips) {
    Animator& plain = w.Make("Plain", base);
    Animator& redOne = w.Make("Red", red);
    w.Frames(1, 0.1f);
    EXPECT_FLOAT_EQ(ArmY(plain), 1);
    EXPECT_FLOAT_EQ(ArmY(redOne), 7);
    // 1 is greater than 0.5, so both animators leave Idle in the next frame; the override brings
    // no transitions of its own.
    for (Animator* a : {&plain, &redOne}) a->SetFloat("speed", 1);
    w.Frames(1, 0.1f);
    EXPECT_TRUE(redOne.GetCurrentStateInfo(0).IsName("Walk"));
    EXPECT_TRUE(redOne.GetBool("ground"));  // the base's parameters and defaults
    EXPECT_FLOAT_EQ(ArmY(plain), 2);
    EXPECT_FLOAT_EQ(ArmY(redOne), 5);

    auto* over = dynamic_cast<const AnimatorOverrideController*>(red.get());
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->baseController()->file(), "animators/plush.json");
    EXPECT_EQ(over->overridesCount(), 2);
    ASSERT_NE(over->GetOverride("Walk"), nullptr);
    // The clip comes from "red_walk.json" but goes by the name of the base clip it replaces.
    EXPECT_EQ(over->GetOverride("Walk")->name, "Walk");
    EXPECT_EQ(over->GetOverride("Run"), nullptr);
}

TEST_F(AnimationOverrides, AnOwnCopyOfTheOverridesCanBeChangedWithoutTouchingTheSharedOne) {
    // What a character does at start: copy the pairs of the override controller it was given into a
    // new one over the same base, and play its own.
    Animator& mine = w.Make("Mine", red);
    // Stays on the shared override throughout and is read again after the other animator's clips
    // change.
    Animator& theirs = w.Make("Theirs", red);
    auto* shared = dynamic_cast<const AnimatorOverrideController*>(mine.controller.get());
    ASSERT_NE(shared, nullptr);
    std::vector<AnimationClipOverride> pairs;
    shared->GetOverrides(pairs);
    ASSERT_EQ(int(pairs.size()), shared->overridesCount());
    // Idle comes first although the override file lists Walk first, so the pairs don't follow that
    // file's order.
    EXPECT_EQ(pairs[0].baseClip->name, "Idle");
    ASSERT_NE(pairs[0].overrideClip, nullptr);

    auto own = std::make_shared<AnimatorOverrideController>(shared->baseController());
    own->ApplyOverrides(pairs);
    mine.SetController(own);
    w.Frames(1, 0.1f);
    EXPECT_FLOAT_EQ(ArmY(mine), 7);

    EXPECT_TRUE(own->SetOverride("Idle", Hold("BlueIdle", 9)));  // while it plays
    w.Frames(1, 0.1f);
    EXPECT_FLOAT_EQ(ArmY(mine), 9);
    // Still at the red Idle's 7, so the change reached the private copy alone.
    EXPECT_FLOAT_EQ(ArmY(theirs), 7);

    EXPECT_TRUE(own->SetOverride("Idle", nullptr));  // back to the base's clip
    w.Frames(1, 0.1f);
    EXPECT_FLOAT_EQ(ArmY(mine), 1);
    // The base has no clip "Run", so there is nothing to replace and the call reports false.
    EXPECT_FALSE(own->SetOverride("Run", Hold("Run", 3)));
}

TEST_F(AnimationOverrides, SwappingInAnOverrideKeepsTheStateTimeAndParameters) {
    Animator& a = w.Make("A", base);
    a.SetFloat("speed", 1);
    // Set to the opposite of its default, so a reset during the swap would be noticed.
    a.SetBool("ground", false);
    w.Frames(4, 0.1f);
    ASSERT_TRUE(a.GetCurrentStateInfo(0).IsName("Walk"));
    float time = a.GetCurrentStateInfo(0).normalizedTime;

    auto own = std::make_shared<AnimatorOverrideController>(base);
    own->SetOverride("Walk", Hold("FastWalk", 4));
    a.SetController(own);
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("Walk"));
    // Read before another frame runs, so it shows that the swap itself leaves the time where it
    // was.
    EXPECT_FLOAT_EQ(a.GetCurrentStateInfo(0).normalizedTime, time);
    EXPECT_FALSE(a.GetBool("ground"));
    w.Frames(1, 0.1f);
    EXPECT_FLOAT_EQ(ArmY(a), 4);

    // A controller with other states starts afresh, in its default state with its defaults.
    auto other = w.Load("animators/other.json", ControllerFile(R"(
        "parameters": [{"name": "ground", "type": "bool", "default": true}],
        "states": [{"name": "Sit"}])"));
    a.SetController(other);
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("Sit"));
    // The animator held false until now; true is the new controller's default, so the old value
    // was not carried over.
    EXPECT_TRUE(a.GetBool("ground"));
}

}  // namespace
}  // namespace kw
