// The poses animators write: sampling clips, 1D and 2D blends, cross-fades, layers with weights
// and masks, the root-motion switch and playback speed.
#include <gtest/gtest.h>

#include "tests/animation/AnimationTestSupport.h"

namespace kw {
namespace {

using test::AnimationWorld;
using test::ControllerFile;
using test::HoldClip;
using test::MoveClip;

// Plays small controllers for exact frame steps and compares the resulting transforms with values
// worked out by hand. Each test builds a world, makes an animator from controller text, sets
// parameters, weights or speeds, and then calls Frames, because the pose is read only after the
// frames have applied those settings. ExpectVec and Yaw do the reading and comparing with small
// tolerances, and LayeredController supplies the two-layer setup that the weight and mask tests
// share.
void ExpectVec(vec3 actual, vec3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// In degrees. The child must exist, since Find gives null for an unknown path and the result is
// used at once.
float Yaw(Animator& a, const std::string& path) { return a.transform().Find(path)->localEulerAngles().y; }

TEST(AnimationPose, ClipsInterpolateKeysAndLoopOrHoldAtTheirEnd) {
    struct Row {
        bool loop;
        int frames;  // of 0.25 s
        float z, yaw;
    };
    // Time is frames times 0.25 s on a clip of 1 s. Five frames make 1.25 s: played once, the clip
    // holds its end at z 1 and yaw 90; looping, it wraps to 0.25 s, which gives 0.25 and 22.5. No
    // looping row stops exactly on the seam.
    const Row rows[] = {{false, 1, 0.25f, 22.5f}, {false, 2, 0.5f, 45},    {false, 5, 1, 90},      {false, 8, 1, 90},
                        {true, 2, 0.5f, 45},      {true, 5, 0.25f, 22.5f}, {true, 7, 0.75f, 67.5f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.loop ? "looping" : "once") + ", frames " + std::to_string(row.frames));
        // A new world for each row, so that the clip starts at time 0 every time.
        AnimationWorld w;
        std::string loop = row.loop ? "true" : "false";
        Animator& a = w.Make("A", w.Load("animators/swing.json", ControllerFile(R"(
            "clips": {"Swing": {"loop": )" + loop + R"(, "curves": [
                {"path": "Arm", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 0, 1]]]},
                {"path": "Arm", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 90, 0]]]}]}},
            "states": [{"name": "Swing", "motion": "Swing"}])")));
        w.Frames(row.frames, 0.25f);
        EXPECT_NEAR(w.LocalPosition(a, "Arm").z, row.z, 1e-5f);
        EXPECT_NEAR(Yaw(a, "Arm"), row.yaw, 1e-3f);
    }
}

TEST(AnimationPose, Blend1DWeighsTheTwoChildrenAroundTheParameter) {
    AnimationWorld w;
    // The children are listed with thresholds 3, 0, 1 on purpose out of order: finding the
    // neighbours of a value must not depend on the order in the file.
    auto c = w.Load("animators/blend.json", ControllerFile(R"(
        "parameters": [{"name": "Speed", "type": "float"}],
        "clips": {"Stand": )" + HoldClip("Arm", "position", "[0, 0, 0]") +
                                                           R"(,
                  "Walk": )" + HoldClip("Arm", "position", "[0, 0, 10]") +
                                                           R"(,
                  "Run": )" + HoldClip("Arm", "position", "[0, 0, 30]") +
                                                           R"(},
        "states": [{"name": "Move", "motion": {"type": "blend1d", "parameter": "Speed", "children": [
            {"clip": "Run", "threshold": 3}, {"clip": "Stand", "threshold": 0}, {"clip": "Walk", "threshold": 1}]}}])"));
    Animator& a = w.Make("A", c);
    // Speed 2 lies halfway between Walk at 1 and Run at 3, so z is 0.5 * 10 + 0.5 * 30 = 20. Below
    // the lowest and above the highest threshold the end child plays alone, so -4 gives 0 and 9
    // gives 30.
    const std::pair<float, float> rows[] = {{0, 0}, {0.5f, 5}, {1, 10}, {2, 20}, {3, 30}, {-4, 0}, {9, 30}};
    for (auto [speed, z] : rows) {
        a.SetFloat("Speed", speed);
        w.Frames(1, 0.1f);
        EXPECT_NEAR(w.LocalPosition(a, "Arm").z, z, 1e-4f) << "Speed " << speed;
    }
}

TEST(AnimationPose, Blend1DChildrenShareTheStatesNormalisedTime) {
    // Walk covers 2 m in 1 s, Run 4 m in 2 s; halfway through a pass both are halfway along.
    const std::pair<float, float> rows[] = {{0, 1}, {0.5f, 1.5f}, {1, 2}};
    for (auto [blend, z] : rows) {
        SCOPED_TRACE("blend " + std::to_string(blend));
        AnimationWorld w;
        Animator& a = w.Make("A", w.Load("animators/gait.json", ControllerFile(R"(
            "parameters": [{"name": "Gait", "type": "float"}],
            "clips": {"Walk": )" + MoveClip("Arm", "[0, 0, 0]", "[0, 0, 2]", 1, true) +
                                                                               R"(,
                      "Run": )" + MoveClip("Arm", "[0, 0, 0]", "[0, 0, 4]", 2, true) +
                                                                               R"(},
            "states": [{"name": "Go", "motion": {"type": "blend1d", "parameter": "Gait", "children": [
                {"clip": "Walk", "threshold": 0}, {"clip": "Run", "threshold": 1}]}}])")));
        a.SetFloat("Gait", blend);
        // At blend 0.5 this is 0.5 * 1 + 0.5 * 2 = 1.5 s.
        float length = 1 + blend;  // the children's lengths averaged by weight
        // Four steps of an eighth come to half a pass whatever the length; for 1.5 s they are 4 *
        // 0.1875 = 0.75 s.
        w.Frames(4, length / 8);
        EXPECT_NEAR(a.GetCurrentStateInfo(0).length, length, 1e-5f);
        EXPECT_NEAR(a.GetCurrentStateInfo(0).normalizedTime, 0.5f, 1e-5f);
        // At half a pass Walk is at 1 and Run at 2, so blend 0.5 gives 1.5. Sampling both clips at
        // the same second instead would put them at different points of their stride.
        EXPECT_NEAR(w.LocalPosition(a, "Arm").z, z, 1e-4f);
    }
}

TEST(AnimationPose, Blend2DGivesEachChildItsPointAndBlendsBetween) {
    AnimationWorld w;
    // Four corners of the unit square, each clip holding the arm at (x, 0, y) of its corner.
    auto c = w.Load("animators/aim.json", ControllerFile(R"(
        "parameters": [{"name": "X", "type": "float"}, {"name": "Y", "type": "float"}],
        "clips": {"A": )" + HoldClip("Arm", "position", "[0, 0, 0]") +
                                                         R"(, "B": )" + HoldClip("Arm", "position", "[1, 0, 0]") + R"(,
                  "C": )" + HoldClip("Arm", "position", "[0, 0, 1]") +
                                                         R"(, "D": )" + HoldClip("Arm", "position", "[1, 0, 1]") + R"(},
        "states": [{"name": "Aim", "motion": {"type": "blend2d", "parameters": ["X", "Y"], "children": [
            {"clip": "A", "position": [0, 0]}, {"clip": "B", "position": [1, 0]},
            {"clip": "C", "position": [0, 1]}, {"clip": "D", "position": [1, 1]}]}}])"));
    Animator& a = w.Make("A", c);
    struct Row {
        vec2 p;
        vec3 arm;
    };
    // Inside the square the arm equals the parameters. The last two rows lie outside: (2, 0) ends
    // at corner B and (-3, -3) at corner A. The centre row accepts equal weights on all four
    // corners as well as half each on two opposite ones, since both give (0.5, 0, 0.5).
    const Row rows[] = {{{0, 0}, {0, 0, 0}},
                        {{1, 1}, {1, 0, 1}},
                        {{1, 0}, {1, 0, 0}},
                        {{0.5f, 0}, {0.5f, 0, 0}},
                        {{0.5f, 0.5f}, {0.5f, 0, 0.5f}},
                        {{0, 0.25f}, {0, 0, 0.25f}},
                        {{2, 0}, {1, 0, 0}},
                        {{-3, -3}, {0, 0, 0}}};
    for (const Row& row : rows) {
        a.SetFloat("X", row.p.x);
        a.SetFloat("Y", row.p.y);
        w.Frames(1, 0.1f);
        ExpectVec(w.LocalPosition(a, "Arm"), row.arm,
                  "at (" + std::to_string(row.p.x) + ", " + std::to_string(row.p.y) + ")");
    }
}

TEST(AnimationPose, CrossFadeBlendsBothStatesPosesByTheFadesProgress) {
    AnimationWorld w;
    // Low animates the scale and High doesn't, which tests what a fade does with a property only
    // one side drives. The offset starts High a quarter of the way through its pass.
    Animator& a = w.Make("A", w.Load("animators/fade.json", ControllerFile(R"(
        "parameters": [{"name": "go", "type": "trigger"}],
        "clips": {
            "Low": {"loop": true, "curves": [
                {"path": "Arm", "property": "position", "keys": [[0, [0, 0, 0]]]},
                {"path": "Arm", "property": "rotation", "keys": [[0, [0, 0, 0]]]},
                {"path": "Arm", "property": "scale", "keys": [[0, [3, 3, 3]]]}]},
            "High": {"loop": true, "curves": [
                {"path": "Arm", "property": "position", "keys": [[0, [2, 0, 0]]]},
                {"path": "Arm", "property": "rotation", "keys": [[0, [0, 90, 0]]]}]}},
        "states": [
            {"name": "Low", "motion": "Low",
             "transitions": [{"to": "High", "duration": 1, "offset": 0.25, "conditions": [{"parameter": "go", "mode": "If"}]}]},
            {"name": "High", "motion": "High"}])")));
    w.Frames(1, 0.125f);
    a.SetTrigger("go");
    // The trigger is taken in this frame, but the fade's progress is still 0, so the pose is Low's
    // alone.
    w.Frames(1, 0.125f);  // the fade starts here, at Low's full weight
    EXPECT_TRUE(a.IsInTransition(0));
    ExpectVec(w.LocalPosition(a, "Arm"), vec3(0), "fade start");

    w.Frames(4, 0.125f);  // half of the fade's second
    EXPECT_TRUE(a.IsInTransition(0));
    // Until the fade ends, Low remains the current state and High is reported as the next one.
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("Low"));
    EXPECT_TRUE(a.GetNextStateInfo(0).IsName("High"));
    // The offset of 0.25 plus the 0.5 s since the fade began. High's keys all sit at time 0, and
    // the expected value counts one pass per second for it.
    EXPECT_NEAR(a.GetNextStateInfo(0).normalizedTime, 0.25f + 0.5f, 1e-5f);
    ExpectVec(w.LocalPosition(a, "Arm"), vec3(1, 0, 0), "halfway position");
    // Halfway between Low's 0 and High's 90 degrees.
    EXPECT_NEAR(Yaw(a, "Arm"), 45, 1e-3f);
    // High does not animate the scale: its half of the blend holds the rest scale of 1.
    ExpectVec(a.transform().Find("Arm")->localScale(), vec3(2), "halfway scale");

    // Four more steps complete the fade's full second, and High becomes the current state.
    w.Frames(4, 0.125f);
    EXPECT_FALSE(a.IsInTransition(0));
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("High"));
    // 0.25 + 1 s. The time High gathered as the next state is kept when it takes over, and it goes
    // on past 1 instead of wrapping.
    EXPECT_NEAR(a.GetCurrentStateInfo(0).normalizedTime, 1.25f, 1e-5f);
    ExpectVec(w.LocalPosition(a, "Arm"), vec3(2, 0, 0), "after the fade");
    EXPECT_NEAR(Yaw(a, "Arm"), 90, 1e-3f);
}

// Both arguments are raw JSON. The mask has to bring its own leading comma and key, as in ,
// "mask": ["Arm"], and leaving it out drops the key from the layer altogether.
std::string LayeredController(const std::string& overlayWeight, const std::string& overlayMask = "") {
    // Both clips move Arm and Leg to different places, while the scale is animated by the lower
    // layer alone; the tests use these differences to see which layer reached what.
    return ControllerFile(R"(
        "clips": {"Base": {"curves": [
                      {"path": "Arm", "property": "position", "keys": [[0, [1, 0, 0]]]},
                      {"path": "Arm", "property": "scale", "keys": [[0, [2, 2, 2]]]},
                      {"path": "Leg", "property": "position", "keys": [[0, [0, -1, 0]]]}]},
                  "Reach": {"curves": [
                      {"path": "Arm", "property": "position", "keys": [[0, [3, 0, 0]]]},
                      {"path": "Leg", "property": "position", "keys": [[0, [0, -5, 0]]]}]}},
        "layers": [
            {"name": "Base", "states": [{"name": "Stand", "motion": "Base"}]},
            {"name": "Arms", "weight": )" +
                          overlayWeight + overlayMask + R"(, "states": [{"name": "Reach", "motion": "Reach"}]}
        ])");
}

TEST(AnimationPose, LayerWeightBlendsALayerOverTheOnesBelowOnWhatItAnimates) {
    AnimationWorld w;
    Animator& a = w.Make("A", w.Load("animators/layers.json", LayeredController("0.25")), {"Arm", "Leg"});
    w.Frames(1, 0.1f);
    EXPECT_FLOAT_EQ(a.GetLayerWeight(1), 0.25f);
    // The arm goes a quarter of the way from the base layer's 1 to the upper layer's 3: 1 + 0.25 *
    // 2 = 1.5.
    EXPECT_NEAR(w.LocalPosition(a, "Arm").x, 1.5f, 1e-5f);
    // The last two weights lie outside 0..1: 7 acts as 1 and gives 3, and -1 acts as 0 and gives
    // 1.
    const std::pair<float, float> rows[] = {{0, 1}, {0.5f, 2}, {1, 3}, {7, 3}, {-1, 1}};
    for (auto [weight, x] : rows) {
        a.SetLayerWeight(1, weight);
        w.Frames(1, 0.1f);
        // The weight is limited when it is stored, so the getter returns the clamped value and not
        // the one passed in.
        EXPECT_FLOAT_EQ(a.GetLayerWeight(1), Clamp01(weight));
        EXPECT_NEAR(w.LocalPosition(a, "Arm").x, x, 1e-5f) << "weight " << weight;
        // The upper layer does not animate the scale, so the base layer's stays whatever the weight.
        ExpectVec(a.transform().Find("Arm")->localScale(), vec3(2), "scale at weight " + std::to_string(weight));
    }
}

TEST(AnimationPose, LayerMaskLimitsALayerToItsPaths) {
    AnimationWorld w;
    // At full weight an unmasked overlay would pull the leg to -5, so -1 below can only come from
    // the base layer.
    Animator& a =
        w.Make("A", w.Load("animators/masked.json", LayeredController("1", R"(, "mask": ["Arm"])")), {"Arm", "Leg"});
    w.Frames(1, 0.1f);
    EXPECT_NEAR(w.LocalPosition(a, "Arm").x, 3, 1e-5f);
    EXPECT_NEAR(w.LocalPosition(a, "Leg").y, -1, 1e-5f);  // the mask keeps the overlay off the leg
}

TEST(AnimationPose, RootMotionSwitchDecidesWhetherTheObjectsOwnPositionIsAnimated) {
    for (bool rootMotion : {true, false}) {
        SCOPED_TRACE(rootMotion ? "root motion on" : "root motion off");
        AnimationWorld w;
        // Two curves drive the animator's own object and one drives a child, so one clip shows
        // what the switch affects and what it leaves alone.
        Animator& a = w.Make("A", w.Load("animators/walk.json", ControllerFile(R"(
            "clips": {"Walk": {"loop": true, "curves": [
                {"path": "", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 0, 4]]]},
                {"path": "", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 40, 0]]]},
                {"path": "Arm", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 2, 0]]]}]}},
            "states": [{"name": "Walk", "motion": "Walk"}])")));
        a.applyRootMotion = rootMotion;
        // An x that the clip never writes, so a kept position can be told from an animated one.
        a.transform().SetLocalPosition(vec3(5, 0, 0));  // where the game put it
        // Half of the 1 s clip: z 2 of 4, yaw 20 of 40, and the arm at 1 of 2.
        w.Frames(2, 0.25f);
        ExpectVec(a.transform().localPosition(), rootMotion ? vec3(0, 0, 2) : vec3(5, 0, 0), "root");
        // Expected in both passes: the switch governs the object's position, while its rotation is
        // animated either way.
        EXPECT_NEAR(a.transform().localEulerAngles().y, 20, 1e-3f);
        EXPECT_NEAR(w.LocalPosition(a, "Arm").y, 1, 1e-5f);
    }
}

TEST(AnimationPose, AnimatorSpeedStateSpeedSpeedParameterAndTimeScaleMultiply) {
    struct Row {
        float animatorSpeed, motionSpeed, timeScale, normalizedTime;
    };
    // The expected time is 0.8 s * 0.5 * animator speed * MotionSpeed * time scale. The second row
    // gives 0.8 * 0.5 * 2 = 0.8. A zero in the animator speed or in the time scale leaves the
    // state at its start.
    const Row rows[] = {{1, 1, 1, 0.4f},    {2, 1, 1, 0.8f}, {1, 0.5f, 1, 0.2f},
                        {1, 1, 0.5f, 0.2f}, {0, 1, 1, 0},    {1, 1, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE("speed " + std::to_string(row.animatorSpeed) + ", MotionSpeed " + std::to_string(row.motionSpeed) +
                     ", time scale " + std::to_string(row.timeScale));
        AnimationWorld w;
        Animator& a = w.Make("A", w.Load("animators/speed.json", ControllerFile(R"(
            "parameters": [{"name": "MotionSpeed", "type": "float", "default": 1}],
            "clips": {"Walk": )" + MoveClip("Arm", "[0, 0, 0]", "[0, 0, 1]", 1, true) +
                                                                                R"(},
            "states": [{"name": "Walk", "motion": "Walk", "speed": 0.5, "speedParameter": "MotionSpeed"}])")));
        a.speed = row.animatorSpeed;
        a.SetFloat("MotionSpeed", row.motionSpeed);
        w.world.time().SetTimeScale(row.timeScale);
        w.Frames(4, 0.2f);  // 0.8 s of real time; the state plays at half speed
        EXPECT_NEAR(a.GetCurrentStateInfo(0).normalizedTime, row.normalizedTime, 1e-5f);
        // The state's reported speed covers its own 0.5 and the parameter; the animator's speed
        // and the time scale are not part of it.
        EXPECT_NEAR(a.GetCurrentStateInfo(0).speed, 0.5f * row.motionSpeed, 1e-6f);
        // The arm travels 1 m in a clip of 1 s, so its z equals the normalised time.
        EXPECT_NEAR(w.LocalPosition(a, "Arm").z, row.normalizedTime, 1e-5f);
    }
}

TEST(AnimationPose, MissingAndDestroyedTargetsAreSkippedWhileTheRestPlays) {
    AnimationWorld w;
    // Only Arm and Arm/Hand are created, so the Tail curve has no target from the start, while the
    // hand loses its target halfway through the test.
    Animator& a = w.Make("A", w.Load("animators/parts.json", ControllerFile(R"(
        "clips": {"Move": {"loop": true, "curves": [
            {"path": "Arm", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 1, 0]]]},
            {"path": "Arm/Hand", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 2, 0]]]},
            {"path": "Tail", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 3, 0]]]}]}},
        "states": [{"name": "Move", "motion": "Move"}])")),
                         {"Arm", "Arm/Hand"});
    w.Frames(2, 0.25f);
    EXPECT_NEAR(w.LocalPosition(a, "Arm/Hand").y, 1, 1e-5f);
    w.world.Destroy(a.transform().Find("Arm/Hand")->object());
    // The destroyed hand is looked up after this frame, not straight after the Destroy call.
    w.Frames(1, 0.25f);
    EXPECT_EQ(a.transform().Find("Arm/Hand"), nullptr);
    w.Frames(1, 0.2f);
    // 0.5 + 0.25 + 0.2 = 0.95 s in total, just short of the loop's end. The arm has kept moving at
    // its usual pace although the other two targets are gone.
    EXPECT_NEAR(w.LocalPosition(a, "Arm").y, 0.95f, 1e-5f);
    // Each matching line adds 1. Four frames have run by now, so a total of 1 means the missing
    // target is reported once and not again every frame.
    int tailWarnings = 0;
    for (const auto& line : w.log.lines())
        tailWarnings += line.level == LogLevel::Warning && line.text.find("'Tail'") != std::string::npos;
    EXPECT_EQ(tailWarnings, 1);
    // A target that can't be found is worth a warning; neither it nor the destroyed hand may be
    // logged as an error.
    EXPECT_TRUE(w.log.errors().empty());
}

}  // namespace
}  // namespace kw
