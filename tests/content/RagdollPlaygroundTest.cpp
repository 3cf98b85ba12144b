// The active ragdoll in its playground, played headless through the keyway command with axis
// timelines at 30, 60 and 120 frames a second: it stands by itself, walks, jumps onto a step,
// climbs the ledge by both holds, and after a fall that knocks it out lies limp and stands up
// again. At 60: it turns to the camera's heading, a hand takes a crate off the ground and carries
// it, and the volumes below the world bring back what falls off it while the recorder keeps the fall. Where the pieces stand is read from the
// playground scene, so the runs follow its layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/math/Math.h"
#include "game/GameTypes.h"
#include "tests/content/HeadlessPlay.h"
#include "tests/content/ProjectSceneWorld.h"

namespace kw::apptest {
namespace {

using nlohmann::json;

const std::string kPelvis = "/Ragdoll/Pelvis";
const std::string kFootL = kPelvis + "/UpperLegL/LowerLegL/FootL", kFootR = kPelvis + "/UpperLegR/LowerLegR/FootR";
const std::string kHead = kPelvis + "/Spine/Chest/Head";
const std::string kHandL = kPelvis + "/Spine/Chest/UpperArmL/LowerArmL/HandL:HandController.hasJoint";
const std::string kHandR = kPelvis + "/Spine/Chest/UpperArmR/LowerArmR/HandR:HandController.hasJoint";
const std::string kAt = kPelvis + ":position", kTurn = kPelvis + ":rotation";
const std::string kKnockedOut = "PlayerController.ragdollMode", kInAir = "PlayerController.inAir";
const std::string kClimbing = "PlayerController.climbing";

// A block of the playground scene: its centre and size (its scale, the cube being 1 m).
struct Block {
    vec3 centre{0}, size{0};
    float top() const { return centre.y + size.y / 2; }
    float nearZ() const { return centre.z - size.z / 2; }
    float farZ() const { return centre.z + size.z / 2; }
};

vec3 Vec(const json& a) { return vec3(a[0].get<float>(), a[1].get<float>(), a[2].get<float>()); }

// A top-level object of the playground scene, by name.
const json& SceneObject(const std::string& name) {
    static const json scene = json::parse(ReadText(test::ProjectContent() / "scenes/ragdoll.json"));
    static const json none = json::object();
    for (const json& o : scene["objects"])
        if (o.value("name", "") == name) return o;
    ADD_FAILURE() << "scenes/ragdoll.json has no object " << name;
    return none;
}
vec3 ScenePosition(const std::string& name) { return Vec(SceneObject(name).value("position", json{0, 0, 0})); }
Block SceneBlock(const std::string& name) {
    return {ScenePosition(name), Vec(SceneObject(name).value("scale", json{1, 1, 1}))};
}

struct RagdollPlay : ::testing::Test {
    static void SetUpTestSuite() { RegisterGameTypes(); }

    // One run of the playground build at this frame rate, the body traced every frame.
    Play Run(double seconds, const Timeline& timeline, int fps) {
        const std::vector<std::string> traces{kAt,    kTurn,       kFootL + ":position", kFootR + ":position",
                                              kHead + ":position", kHandL, kHandR,  kKnockedOut,
                                              kInAir, kClimbing,   "PlayerController.useControls", "/Crate1:position", "/Main Camera:rotation",
                                              kPelvis + "/Spine/Chest/UpperArmR/LowerArmR/HandR:position"};
        return PlayRun(box,
                       {"--headless", "--build", "ragdoll", "--content", test::ProjectContent().string(), "--dt",
                        std::to_string(1.0 / fps), "--seconds", std::to_string(seconds)},
                       traces, &timeline);
    }

    // How upright the pelvis stands in frame i: the height of its up direction (1 upright).
    static float Upright(const Play& p, size_t i) {
        const json& r = p.Value(i, kTurn);
        return (Euler(r[0].get<float>(), r[1].get<float>(), r[2].get<float>()) * kUp).y;
    }
    static vec3 At(const Play& p, size_t i, const std::string& item) { return Vec(p.Value(i, item)); }
    // Standing in frame i: on the ground, not knocked out, upright, the pelvis well above both feet.
    static bool Standing(const Play& p, size_t i) {
        const float feet = std::max(At(p, i, kFootL + ":position").y, At(p, i, kFootR + ":position").y);
        return p.Value(i, kInAir) == false && p.Value(i, kKnockedOut) == false && Upright(p, i) > std::cos(Radians(10)) &&
               At(p, i, kAt).y - feet > 0.75f;
    }
    // Frames from `from` seconds to the end of the run.
    static std::vector<size_t> From(const Play& p, double from) {
        std::vector<size_t> out;
        for (size_t i = p.At(from); i < p.frames.size(); ++i) out.push_back(i);
        return out;
    }

    Sandbox box;
};

struct RagdollRun : RagdollPlay, ::testing::WithParamInterface<int> {
    Play Run(double seconds, const Timeline& timeline) { return RagdollPlay::Run(seconds, timeline, GetParam()); }
};

TEST_P(RagdollRun, StandsByItselfForTenSeconds) {
    Play p = Run(10, Timeline());
    ASSERT_TRUE(p.Errors().empty()) << p.result.log;
    const size_t settled = p.At(0.5);
    const vec3 start = At(p, settled, kAt);
    EXPECT_GT(start.y, 0.85f);
    for (size_t i : From(p, 0.5)) {
        const vec3 at = At(p, i, kAt);
        ASSERT_NEAR(at.y, start.y, 0.08f) << "pelvis height at " << p.Real(i) << " s";
        ASSERT_LT(glm::length(vec2(at.x - start.x, at.z - start.z)), 0.4f) << "drift at " << p.Real(i) << " s";
        ASSERT_TRUE(Standing(p, i)) << "at " << p.Real(i) << " s, upright " << Upright(p, i);
    }
}

// Stopping from a walk, it takes most of a second to straighten up: a second later it stands.
TEST_P(RagdollRun, WalksForwardAtLeastFiveMetresInThreeSecondsUpright) {
    Play p = Run(5, Timeline().Axis(1, "Vertical", 1).Axis(4, "Vertical", 0));
    const vec3 from = At(p, p.At(1), kAt), to = At(p, p.At(4), kAt);
    EXPECT_GE(to.z - from.z, 5.0f);
    EXPECT_LT(std::abs(to.x - from.x), 1.0f) << "it walks straight ahead, the way the camera looks";
    for (size_t i : From(p, 0.5)) {
        ASSERT_GT(Upright(p, i), std::cos(Radians(25))) << "at " << p.Real(i) << " s";
        ASSERT_GT(At(p, i, kHead + ":position").y, 1.3f) << "at " << p.Real(i) << " s";
    }
    EXPECT_TRUE(Standing(p, p.frames.size() - 1));
}

TEST_P(RagdollRun, JumpsOntoAStep) {
    const Block step = SceneBlock("Step1");
    Play p = Run(4, Timeline()
                        .Place(0, "/Ragdoll", vec3(step.centre.x, 0, step.nearZ() - 2))
                        .Axis(1, "Vertical", 1)
                        .Axis(1.2, "Jump", 1)
                        .Axis(1.5, "Jump", 0)
                        .Axis(1.8, "Vertical", 0));
    ASSERT_FALSE(p.Rises(kInAir).empty()) << "it never left the ground";
    const size_t end = p.frames.size() - 1;
    for (const std::string& foot : {kFootL, kFootR}) {
        const vec3 at = At(p, end, foot + ":position");
        EXPECT_GT(at.y, step.top() - 0.05f) << foot;
        EXPECT_GT(at.z, step.nearZ()) << foot;
    }
    EXPECT_TRUE(Standing(p, end));
}

TEST_P(RagdollRun, ClimbsTheLedgeWithBothHands) {
    const Block ledge = SceneBlock("Ledge");
    Play p = Run(4.5, Timeline()
                          .Place(0, "/Ragdoll", vec3(ledge.centre.x, 0, ledge.nearZ() - 1))
                          .Axis(0.5, "Fire1", 1)
                          .Axis(0.5, "Fire2", 1)
                          .Axis(0.8, "Vertical", 1)
                          .Axis(1.6, "Vertical", 0)
                          .Axis(2, "Jump", 1)
                          .Axis(2.3, "Jump", 0)
                          .Axis(2.3, "Fire1", 0)
                          .Axis(2.3, "Fire2", 0));
    const size_t jump = p.At(2);
    EXPECT_EQ(p.Value(jump, kHandL), true);
    EXPECT_EQ(p.Value(jump, kHandR), true);
    const std::vector<size_t> climbs = p.Rises(kClimbing);
    ASSERT_EQ(climbs.size(), 1u);
    EXPECT_GE(climbs[0], jump);
    const size_t end = p.frames.size() - 1;
    for (const std::string& foot : {kFootL, kFootR}) {
        const vec3 at = At(p, end, foot + ":position");
        EXPECT_GT(at.y, ledge.top() - 0.05f) << foot;
        EXPECT_GT(at.z, ledge.nearZ() + 0.1f) << foot;
    }
    EXPECT_EQ(p.Value(end, "PlayerController.useControls"), true);
    EXPECT_TRUE(Standing(p, end));
}

TEST_P(RagdollRun, KnockedOutByAFallItLiesLimpAndStandsAgainWithinSevenAndAHalfSeconds) {
    const Block tower = SceneBlock("Tower");
    Play p = Run(10, Timeline()
                         .Place(0, "/Ragdoll", vec3(tower.centre.x, tower.top(), tower.farZ() - 1))
                         .Axis(1, "Vertical", 1)
                         .Axis(1.6, "Vertical", 0));
    const std::vector<size_t> knocks = p.Rises(kKnockedOut);
    ASSERT_EQ(knocks.size(), 1u);
    const size_t ko = knocks[0];
    EXPECT_GT(At(p, ko, kAt).y, 2.0f) << "knocked out in mid-air";
    float lowest = 10;
    for (size_t i = ko; i < p.At(p.Real(ko) + 2); ++i) lowest = std::min(lowest, At(p, i, kAt).y);
    EXPECT_LT(lowest, 0.4f) << "the pelvis lies on the ground";
    size_t up = ko;
    while (up < p.frames.size() && !Standing(p, up)) ++up;
    ASSERT_LT(up, p.frames.size()) << "never stood up again";
    EXPECT_LE(p.Real(up) - p.Real(ko), 7.5);
    for (size_t i = up; i < p.frames.size(); ++i) ASSERT_TRUE(Standing(p, i)) << "fell again at " << p.Real(i) << " s";
}

// The mouse swings the camera round; the body turns to the camera's heading and walks that way.
TEST_F(RagdollPlay, TurnsToTheCameraHeadingAndWalksThatWay) {
    Play p = RagdollPlay::Run(3.5, Timeline()
                                       .Axis(0.5, "Mouse X", 1)
                                       .Axis(0.7, "Mouse X", 0)
                                       .Axis(2, "Vertical", 1)
                                       .Axis(3, "Vertical", 0),
                              60);
    const vec3 view = Vec(p.Value(p.At(2), "/Main Camera:rotation"));
    vec3 heading = Euler(view) * kForward;
    heading.y = 0;
    ASSERT_LT(glm::dot(glm::normalize(heading), kForward), std::cos(Radians(30))) << "the camera turned";
    const vec3 walked = At(p, p.At(3), kAt) - At(p, p.At(2), kAt);
    EXPECT_GT(glm::length(walked), 2.0f);
    EXPECT_GT(glm::dot(glm::normalize(vec2(walked.x, walked.z)), glm::normalize(vec2(heading.x, heading.z))),
              std::cos(Radians(10)));
}

// Looking down bends the body over and lowers the reach: the right hand takes a crate off the
// ground, lifts it as the look rises, carries it back and lets it go when the button is released.
TEST_F(RagdollPlay, TakesACrateOffTheGroundCarriesItAndLetsGo) {
    const Block crate = SceneBlock("Crate1");
    const std::string hand = kPelvis + "/Spine/Chest/UpperArmR/LowerArmR/HandR:position";
    Play p = RagdollPlay::Run(4, Timeline()
                                     .Place(0, "/Ragdoll", vec3(crate.centre.x - 0.2f, 0, crate.nearZ() - 0.9f))
                                     .Axis(0.3, "Mouse Y", -1)
                                     .Axis(0.7, "Mouse Y", 0)
                                     .Axis(0.5, "Fire2", 1)
                                     .Axis(0.8, "Vertical", 1)
                                     .Axis(1.1, "Vertical", 0)
                                     .Axis(1.6, "Mouse Y", 1)
                                     .Axis(2, "Mouse Y", 0)
                                     .Axis(2, "Vertical", -1)
                                     .Axis(3, "Vertical", 0)
                                     .Axis(3.5, "Fire2", 0),
                              60);
    const std::vector<size_t> grabs = p.Rises(kHandR);
    ASSERT_EQ(grabs.size(), 1u);
    EXPECT_LT(p.Real(grabs[0]), 1.6) << "taken while reaching low";
    const size_t carried = p.At(3);
    EXPECT_EQ(p.Value(carried, kHandR), true);
    EXPECT_GT(At(p, carried, "/Crate1:position").y, crate.top() + 0.5f) << "lifted off the ground";
    EXPECT_LT(glm::distance(At(p, carried, "/Crate1:position"), At(p, carried, hand)), 0.8f) << "held in the hand";
    EXPECT_LT(At(p, carried, kAt).z, crate.nearZ() - 1.5f) << "carried back";
    EXPECT_EQ(p.Value(p.frames.size() - 1, kHandR), false) << "let go";
}

// The volumes below the world bring back a body and a crate that fall off its edge, each to its
// reset point; the recorder, switched on and off with F2 meanwhile, keeps the fall in the file beside
// the settings.
TEST_F(RagdollPlay, FallingOffTheWorldBringsTheBodyAndACrateBackAndTheRecorderKeepsTheFall) {
    const Block ground = SceneBlock("Ground");
    const float beyond = ground.centre.x + ground.size.x;  // well past the ground's edge
    Timeline t;
    t.Place(0.5, "/Ragdoll", vec3(beyond, 0, 0)).Place(0.5, "/Crate1", vec3(-beyond, 1, 0));
    t.Press(1, "F2").Press(2, "F2");
    Play p = RagdollPlay::Run(4, t, 60);
    ASSERT_TRUE(p.Errors().empty()) << p.result.log;
    const vec3 reset = ScenePosition("ResetPoint"), objectReset = ScenePosition("ObjectResetPoint");
    const size_t end = p.frames.size() - 1;
    EXPECT_LT(glm::length(vec2(At(p, end, kAt).x - reset.x, At(p, end, kAt).z - reset.z)), 1.5f);
    const vec3 crate = At(p, end, "/Crate1:position");
    EXPECT_NEAR(crate.x, objectReset.x, 0.2f);
    EXPECT_NEAR(crate.z, objectReset.z, 0.2f);
    const json recording = json::parse(ReadText(box.dir() / "erkek.recording.json"));
    const size_t records = recording["playerInputs"].size();
    EXPECT_NEAR(double(records), 60.0, 2.0) << "one record a frame for the second it was on";
    float lowest = 0;
    for (const json& r : recording["playerInputs"]) lowest = std::min(lowest, r["pos"][1].get<float>());
    EXPECT_LT(lowest, -5.0f) << "the records follow the body down";
}

INSTANTIATE_TEST_SUITE_P(FrameRates, RagdollRun, ::testing::Values(30, 60, 120),
                         [](const auto& info) { return std::to_string(info.param) + "fps"; });

}  // namespace
}  // namespace kw::apptest
