// The camera and the character where a level opens and where it ends, on the real levels of both
// sets played headless through the keyway command and read from traces: the view every level
// opens on, the camera and the character at the goal, the camera after a fall through the course,
// and a character revived after a bot took its last heart.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/GameTypes.h"
#include "tests/content/HeadlessPlay.h"
#include "tests/content/LevelPlans.h"

namespace kw::apptest {
namespace {

using nlohmann::json;
using test::ContentRoot;
constexpr auto V = test::PlanVec;

constexpr double kShown = 3.5;     // the level scene's start to the character shown
constexpr float kStartPitch = 68;  // the movement controller's own starting orbit pitch
constexpr float kEndDistance = 5;  // the camera's distance at the goal
const vec2 kThumb(400, 300);       // a thumb inside the joystick's area of the headless screen

const std::string kCamera = "MainCamera:position", kView = "MainCamera:rotation";
const std::string kFieldOfView = "MainCamera.camera.fieldOfView", kPlayer = "tag:Player:position";
const std::string kTarget = "CameraTarget:position";

struct LevelCase {
    const char* key;  // the level's plan
    int number;       // "SelectedLevel"
    int scene;        // build index of its level scene
};

constexpr LevelCase kLevels[] = {{"set1_meadow", 0, 2}, {"set1_tiles", 1, 2},  {"set1_raft", 2, 2},
                                 {"set2_steps", 18, 3}, {"set2_swamp", 19, 3}, {"set2_summit", 23, 3}};

// Plays the level scene from its start with this level selected, for `seconds`.
Play PlayLevel(const LevelCase& level, double seconds, const std::vector<std::string>& traces,
               const Timeline* timeline = nullptr, const char* adverts = "none") {
    RegisterGameTypes();
    Sandbox box;
    box.File("settings.json", json{{"SelectedLevel", level.number}, {"OpenedLevel", level.number}}.dump());
    Play p = PlayRun(box,
                     {"--headless", "--content", ContentRoot().string(), "--scene-index", std::to_string(level.scene),
                      "--seconds", std::to_string(seconds), "--adverts", adverts},
                     traces, timeline);
    EXPECT_TRUE(p.Errors().empty()) << p.result.log;
    EXPECT_FALSE(Contains(p.result.log, "skipped")) << "every timeline target existed when used\n" << p.result.log;
    return p;
}

// A traced vector of frame i; NaN (which fails every comparison) when the item is not a vector.
vec3 Vec(const Play& p, size_t i, const std::string& item) {
    const json& v = p.Value(i, item);
    return v.is_array() && v.size() == 3 ? vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>()) : vec3(NAN);
}

// The main camera's forward from its traced world Euler angles.
vec3 Forward(vec3 euler) { return Euler(euler.x, euler.y, euler.z) * kForward; }

// Degrees between the camera's forward and the direction to a point.
float AngleTo(vec3 camera, vec3 euler, vec3 point) {
    return glm::degrees(std::acos(std::clamp(glm::dot(Forward(euler), glm::normalize(point - camera)), -1.0f, 1.0f)));
}

// Degrees below the horizontal from the camera to a point.
float Below(vec3 camera, vec3 point) {
    const vec3 d = point - camera;
    return glm::degrees(std::atan2(-d.y, glm::length(vec2(d.x, d.z))));
}

// Every level opens with the camera behind the character looking along the course: the controller
// keeps its own starting pitch, the characters' camera turns the view up from it, and the course
// 20 m ahead of the character lies inside the picture, as does the character.
TEST(LevelCamera, EveryLevelOpensOnTheCourseAheadOfTheCharacter) {
    for (const LevelCase& level : kLevels) {
        SCOPED_TRACE(level.key);
        Play p = PlayLevel(level, kShown + 1.5,
                           {kCamera, kView, kFieldOfView, kPlayer, "ThirdPersonController._gimbalTargetPitch"});
        const double at = kShown + 1;
        EXPECT_FLOAT_EQ(p.ValueAt(at, "ThirdPersonController._gimbalTargetPitch").get<float>(), kStartPitch);
        const vec3 camera = p.VectorAt(at, kCamera), view = p.VectorAt(at, kView), feet = p.VectorAt(at, kPlayer);
        const float halfView = p.ValueAt(at, kFieldOfView).get<float>() / 2;
        ASSERT_GT(halfView, 10);

        const vec3 along = glm::normalize(vec3(Forward(view).x, 0, Forward(view).z));
        EXPECT_GT(glm::dot(along, kForward), 0.99f) << "the camera looks along the course (+Z)";
        EXPECT_GT(camera.y, feet.y + 1) << "above the character";
        EXPECT_LT(camera.z, feet.z) << "behind it";
        const vec3 ahead = feet + along * 20.0f;
        EXPECT_LT(std::abs(Below(camera, ahead) - view.x), halfView)
            << "the course 20 m ahead is in the picture: it lies " << Below(camera, ahead)
            << " degrees below the horizontal, the view " << view.x << " +- " << halfView;
        EXPECT_LT(AngleTo(camera, view, feet + vec3(0, 1, 0)), halfView) << "the character is in the picture";
    }
}

// A thumb walks the character into the goal of each level with a goal and keeps pushing: the
// character stops on the goal facing the camera, its footsteps end, and the camera stands on the
// goal's side of the exit gate at its full end distance (nothing in between pulled it in), with
// the character and the goal in the picture, until the level-complete menu is up.
TEST(LevelCamera, AtTheGoalTheCameraSeesTheCharacterAndTheGoalAndTheCharacterStandsStill) {
    const std::string goal = "oyunKontrol.hedef", facing = "tag:Player:rotation",
                      steps = "CharSound.adimSesi.isPlaying";
    const std::string menu = "GameUI.levelCompMenu:active";
    for (const LevelCase& level : kLevels) {
        const json plan = test::PlanOf(level.key);
        if (plan["goal"].is_null()) continue;  // the finale level
        SCOPED_TRACE(level.key);
        const vec3 pad = V(plan["goal"]), gate = V(plan["door"]);
        Timeline t;
        t.Place(4.0, "tag:Player", pad - vec3(0, 0, 2.6f))
            .Touch(4.2, 0, "began", kThumb)
            .Touch(4.25, 0, "moved", kThumb + vec2(0, 90));
        Play p = PlayLevel(level, 9, {goal, kPlayer, facing, steps, menu, kCamera, kView, kFieldOfView, kTarget}, &t);
        std::vector<size_t> reached = p.Rises(goal);
        ASSERT_EQ(reached.size(), 1u) << "the goal was not reached; the character at " << p.ValueAt(9, kPlayer).dump();
        const double from = p.Real(reached[0]) + 0.5;
        const size_t shown = p.frames.size() - 1;
        ASSERT_EQ(p.Value(shown, menu), true) << "the level-complete menu";

        const vec3 stood = p.VectorAt(from, kPlayer);
        const float endAngle = plan["endAngle"].get<float>();
        for (size_t i = p.At(from); i <= shown; ++i) {
            SCOPED_TRACE("at " + std::to_string(p.Real(i)) + " s");
            const vec3 feet = Vec(p, i, kPlayer), camera = Vec(p, i, kCamera);
            const vec3 view = Vec(p, i, kView);
            ASSERT_LT(glm::distance(feet, stood), 0.02f) << "the character stands still on the goal";
            ASSERT_EQ(p.Value(i, steps), false) << "no footsteps";
            const vec3 faces = Euler(0, Vec(p, i, facing).y, 0) * kForward;
            ASSERT_GT(glm::dot(faces, Euler(0, endAngle + 180, 0) * kForward), 0.999f) << "facing endAngle + 180";
            ASSERT_GT(glm::dot(faces, glm::normalize(vec3(camera.x - feet.x, 0, camera.z - feet.z))), 0.95f)
                << "facing the camera";

            ASSERT_GT(camera.z, gate.z + 0.5f) << "on the goal's side of the gate";
            ASSERT_NEAR(glm::distance(camera, Vec(p, i, kTarget)), kEndDistance, 0.7f)
                << "at its end distance from the camera target";
            const float halfView = p.Value(i, kFieldOfView).get<float>() / 2;
            ASSERT_LT(AngleTo(camera, view, feet + vec3(0, 1, 0)), halfView) << "the character in the picture";
            ASSERT_LT(AngleTo(camera, view, pad), halfView) << "the goal in the picture";
        }
    }
}

// The character drops through the course (into a pit in the first set, through a hidden floor in
// the second) after the start sequence has handed the character to both cameras. No camera
// follows it down: the camera target stays above the course where the character went through and
// the camera stays well above the course, until the character is put back (and the target with
// it) or, with the last heart gone, while the level-failed menu is up.
TEST(LevelCamera, AFallThroughTheCourseLeavesTheCameraAboveIt) {
    struct Case {
        LevelCase level;
        vec3 over;   // a point just over the hole
        int hearts;  // hearts before the fall
    } cases[] = {{kLevels[0], vec3(-2.75f, 0.7f, 28), 3},
                 {kLevels[0], vec3(-2.75f, 0.7f, 28), 1},
                 {kLevels[3], vec3(0, 1.1f, 19.5f), 3},
                 {kLevels[3], vec3(0, 1.1f, 19.5f), 1}};
    const std::string dying = "oyunKontrol.gzlzmn", failed = "GameUI.levelFailerMenu:active";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level.key) + ", hearts " + std::to_string(c.hearts));
        const float course = c.over.y - 0.1f;  // the top of the course around the hole
        Timeline t;
        t.Set(7.0, "oyunKontrol.toplananKalp", c.hearts).Place(7.5, "tag:Player", c.over);
        Play p = PlayLevel(c.level, 11, {dying, failed, kPlayer, kCamera, kTarget}, &t);
        std::vector<size_t> falls = p.Rises(dying);
        ASSERT_EQ(falls.size(), 1u);
        size_t end = p.frames.size() - 1;
        if (c.hearts > 1) {
            end = falls[0];
            while (end < p.frames.size() && p.Value(end, dying) == true) ++end;
            ASSERT_LT(end, p.frames.size()) << "the character was put back";
        }
        float lowest = 1e9f;
        for (size_t i = falls[0]; i < end; ++i) {
            SCOPED_TRACE("at " + std::to_string(p.Real(i)) + " s");
            lowest = std::min(lowest, Vec(p, i, kPlayer).y);
            ASSERT_GT(Vec(p, i, kTarget).y, course) << "the camera target stays above the course";
            ASSERT_GT(Vec(p, i, kCamera).y, course + 1.5f) << "the camera stays above the course";
        }
        EXPECT_LT(lowest, course - 2) << "the character fell";
        if (c.hearts > 1) {
            const double back = p.Real(end) + 0.1;
            EXPECT_LT(glm::distance(p.VectorAt(back, kTarget), p.VectorAt(back, kPlayer) + vec3(0, 1.4f, 0)), 0.05f)
                << "the camera target is back on the character";
        } else {
            EXPECT_EQ(p.Value(end, failed), true) << "the level-failed menu";
        }
    }
}

// A bot that takes the last heart switches the character's animator off; the rewarded advert
// that gives the heart back puts the character at its anchor with its animator on again.
TEST(LevelCamera, ARevivedCharacterAfterABotHasItsAnimatorBack) {
    for (const LevelCase& level : {kLevels[0], kLevels[3]}) {
        SCOPED_TRACE(level.key);
        const std::string animator = "/Knight:Animator.enabled", hearts = "oyunKontrol.toplananKalp";
        const std::string failed = "GameUI.levelFailerMenu:active";
        Timeline t;
        t.Set(4.0, hearts, 0).Call(4.1, "oyunKontrol", "botaDegdin").Call(5.0, "DigerKodlar", "addHeart");
        Play p = PlayLevel(level, 6.5, {animator, hearts, failed}, &t, "ready");
        EXPECT_EQ(p.ValueAt(4.0, animator), true);
        EXPECT_EQ(p.ValueAt(4.5, animator), false) << "the bot with no heart left switched it off";
        EXPECT_EQ(p.ValueAt(4.5, failed), true);
        const size_t end = p.frames.size() - 1;
        EXPECT_EQ(p.Value(end, hearts), 1) << "the advert gave a heart back";
        EXPECT_EQ(p.Value(end, failed), false);
        EXPECT_EQ(p.Value(end, animator), true) << "the revived character is animated again";
    }
}

}  // namespace
}  // namespace kw::apptest
