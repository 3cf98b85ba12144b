// The game played headless through the keyway command on the project's content, with the
// timelines of content/inputs/scenarios (and one level's solution) and a fresh settings file per
// run: a fresh install walked from the boot scene through level 0 with the joystick and on to
// level 1; hearts lost on hidden floors and one won back by a rewarded advert; the in-place change
// after level 17 and the second set from the menu; the mixer through a pause; a level that ends in
// the fade-out, back to the main menu. The checks read the traced states (which frame
// something happened in, and in what order), so small shifts of timing do not matter.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "game/GameTypes.h"
#include "tests/app/AppTestSupport.h"

namespace kw::apptest {
namespace {

using nlohmann::json;

fs::path ProjectContent() { return fs::path(KEYWAY_SOURCE_DIR) / "content"; }

constexpr double kFrame = 1.0 / 60;     // the headless frame time
constexpr double kShowDelay = 3.5;      // screen lifted to character shown: 0.5 s + 3 s
constexpr double kGoalToMenu = 1.5;     // goal to level-complete menu
constexpr double kHiddenFloorWait = 2;  // hidden floor to return or failed menu
const vec3 kRest(0, 0.08f, 0);          // a character placed on the floor rests at its capsule's skin width

// One headless run of the main build, every frame traced.
struct Played {
    RunResult result;
    std::vector<json> frames;

    size_t size() const { return frames.size(); }
    int Scene(size_t i) const { return frames[i]["scene"].get<int>(); }
    double Real(size_t i) const { return frames[i]["unscaledTime"].get<double>(); }
    double Scaled(size_t i) const { return frames[i]["time"].get<double>(); }
    double TimeScale(size_t i) const { return frames[i]["timeScale"].get<double>(); }
    const json& Value(size_t i, const std::string& item) const { return frames[i]["values"][item]; }
    // The first frame from `from` on that satisfies the test; size() when none does.
    size_t First(const std::function<bool(size_t)>& test, size_t from = 0) const {
        for (size_t i = from; i < frames.size(); ++i)
            if (test(i)) return i;
        return frames.size();
    }
    size_t FirstWith(const std::string& item, const json& value, size_t from = 0) const {
        return First([&](size_t i) { return Value(i, item) == value; }, from);
    }
    // The frames in which a bool item turns true (from false or absent).
    std::vector<size_t> Rises(const std::string& item) const {
        std::vector<size_t> out;
        for (size_t i = 0; i < frames.size(); ++i)
            if (Value(i, item) == true && (i == 0 || Value(i - 1, item) != true)) out.push_back(i);
        return out;
    }
    // The values an item takes over [from, to), each change once.
    std::vector<json> Changes(const std::string& item, size_t from = 0, size_t to = SIZE_MAX) const {
        std::vector<json> out;
        for (size_t i = from; i < std::min(to, frames.size()); ++i)
            if (out.empty() || out.back() != Value(i, item)) out.push_back(Value(i, item));
        return out;
    }
};

// Plays a timeline of the project (a scenario by its name, or another under content/inputs by
// its path there); settings is the settings file's text ("" = a fresh install).
Played Play(const std::string& scenario, double seconds, const std::vector<std::string>& traces,
            const std::string& settings, const char* adverts = "none", std::optional<int> sceneIndex = std::nullopt) {
    RegisterGameTypes();
    Sandbox box;
    if (!settings.empty()) box.File("settings.json", settings);
    fs::path timeline = ProjectContent() / "inputs" / (scenario.find('/') == std::string::npos ? "scenarios" : "") / scenario;
    EXPECT_TRUE(fs::exists(timeline)) << timeline;
    std::vector<std::string> args{
        "--headless", "--content", ProjectContent().string(), "--seconds", std::to_string(seconds), "--adverts",
        adverts,      "--input",   timeline.string()};
    if (sceneIndex) args.insert(args.end(), {"--scene-index", std::to_string(*sceneIndex)});
    for (const std::string& t : traces) args.insert(args.end(), {"--trace", t});
    Played r;
    r.result = box.Run(args);
    EXPECT_EQ(r.result.status, 0) << r.result.log;
    for (const std::string& line : Lines(r.result.out)) r.frames.push_back(json::parse(line));
    EXPECT_FALSE(r.frames.empty());
    EXPECT_FALSE(Contains(r.result.log, "error")) << r.result.log;
    EXPECT_FALSE(Contains(r.result.log, "skipped")) << "every timeline target existed when used\n" << r.result.log;
    return r;
}

vec3 Vec(const json& j) {
    return j.is_array() ? vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>()) : vec3(NAN);
}

const std::string kActiveLevel = "GameManager.activeLevel";
const std::string kCharShown = "GameManager.activeChar:active";
const std::string kScreen = "LevelLoader.InstanceLoadScreen";
const std::string kLoading = "LevelLoader.ls";

// Boot, menu, Play, level 0; the character walks level 0 with the floating joystick (touches on
// the controls canvas), collects both keys, passes the opened gate and reaches the goal; the
// level-complete menu's Next button reloads scene 2 with level 1.
TEST(Scenario, AFreshInstallBootsIntoLevelZeroWalksItWithTheJoystickAndGoesOnToLevelOne) {
    const std::string keys = "oyunKontrol.toplananAnahtar", hearts = "oyunKontrol.toplananKalp",
                      goal = "oyunKontrol.hedef";
    const std::string door = "GameManager.activeLevel.door.door.open", at = "tag:Player:position";
    const std::string move = "GroundworkInputs.move", complete = "GameUI.levelCompMenu:active";
    Played r = Play("fresh-install.json", 45,
                    {kScreen, kLoading, kActiveLevel, kCharShown, keys, hearts, goal, door, at, move, complete,
                     "settings:OpenedLevel", "settings:SelectedLevel"},
                    "");
    ASSERT_GT(r.size(), 2000u);

    // The menu's level button stores level 0 and the loader brings scene 2 with it.
    size_t level = r.First([&](size_t i) { return r.Scene(i) == 2; });
    ASSERT_LT(level, r.size()) << "scene 2 never loaded";
    EXPECT_EQ(r.Value(level, "settings:SelectedLevel"), 0);
    size_t made = r.FirstWith(kActiveLevel, "/Level0", level);
    ASSERT_LT(made, r.size());
    EXPECT_EQ(r.Value(made, kCharShown), false) << "the character waits, hidden, behind the screen";
    size_t lift = r.FirstWith(kScreen, nullptr, level);
    size_t shown = r.FirstWith(kCharShown, true, level);
    ASSERT_LT(shown, r.size()) << "the character never appeared";
    EXPECT_NEAR(r.Scaled(shown) - r.Scaled(lift), kShowDelay, 2 * kFrame) << "3.5 s after the screen lifted";
    EXPECT_NEAR(r.Real(shown) - r.Real(lift), kShowDelay, 2 * kFrame);
    EXPECT_EQ(r.Value(shown, keys), 0);
    EXPECT_EQ(r.Value(shown, move), json::array({0, 0})) << "no walk input yet";

    // The joystick drives the input state: standing still until the finger moves, then walking.
    size_t walking = r.First(
        [&](size_t i) { return r.Value(i, move).is_array() && r.Value(i, move)[1].get<double>() > 0.5; }, shown);
    ASSERT_LT(walking, r.size()) << "the joystick never moved the character";
    EXPECT_GT(r.Real(walking), r.Real(shown)) << "no walk before the touch";
    EXPECT_LT(glm::distance(Vec(r.Value(walking - 1, at)), Vec(r.Value(shown, at)) + kRest), 5e-3f)
        << "it stood at the spawn until then";

    // Both keys, one at a time, where the level has them; the gate opens with the second.
    size_t reached = r.FirstWith(goal, true, shown);
    ASSERT_LT(reached, r.size()) << "the goal was not reached; last at " << r.Value(r.size() - 1, at);
    EXPECT_EQ(r.Changes(keys, shown, reached), (std::vector<json>{0, 1, 2}));
    size_t key1 = r.FirstWith(keys, 1, shown), key2 = r.FirstWith(keys, 2, shown);
    EXPECT_NEAR(Vec(r.Value(key1, at)).z, 6, 1.3) << "key 1 at z 6";
    EXPECT_NEAR(Vec(r.Value(key2, at)).z, 20, 1.3) << "key 2 at (2.5, 20)";
    EXPECT_GT(Vec(r.Value(key2, at)).x, 1.3);
    size_t opened = r.FirstWith(door, true, shown);
    EXPECT_LE(opened, key2 + 1) << "the gate opens on the frame after the last key";
    EXPECT_GE(opened, key2);
    size_t through = r.First([&](size_t i) { return Vec(r.Value(i, at)).z > 38.5f; }, shown);
    EXPECT_LT(opened, through) << "the gate was open before the character passed it";
    EXPECT_LT(through, reached);
    EXPECT_EQ(r.Changes(hearts, shown, reached), (std::vector<json>{3})) << "no heart lost on the way";

    // The goal unlocks level 1 at once and the level-complete menu follows 1.5 s later.
    EXPECT_TRUE(r.Value(reached - 1, "settings:OpenedLevel").is_null());
    EXPECT_EQ(r.Value(reached, "settings:OpenedLevel"), 1);
    size_t menu = r.FirstWith(complete, true, reached);
    ASSERT_LT(menu, r.size());
    EXPECT_NEAR(r.Scaled(menu) - r.Scaled(reached), kGoalToMenu, 1.5 * kFrame);

    // Next: "SelectedLevel" 1 and scene 2 again through the loader, now with level 1.
    std::vector<size_t> loads = r.Rises(kLoading);
    ASSERT_EQ(loads.size(), 3u) << "boot, level 0, level 1";
    size_t next = loads[2];
    EXPECT_GT(next, menu);
    EXPECT_EQ(r.Value(next, "settings:SelectedLevel"), 1);
    EXPECT_EQ(r.Value(next, "settings:OpenedLevel"), 1);
    size_t again = r.FirstWith(kActiveLevel, "/Level1", next);
    ASSERT_LT(again, r.size()) << "level 1 never started";
    EXPECT_EQ(r.Scene(again), 2);
    EXPECT_EQ(r.Value(again, kCharShown), false) << "a fresh character behind the screen";
    size_t back = r.FirstWith(kCharShown, true, again);
    ASSERT_LT(back, r.size());
    EXPECT_EQ(r.Value(back, keys), 0);
    EXPECT_EQ(r.Value(back, hearts), 3);
    EXPECT_EQ(r.Value(r.size() - 1, kActiveLevel), "/Level1");
}

// Hidden floors take the three hearts one by one, each loss but the last returning the character
// after 2 s; the last opens the failed menu. Its heart button then shows a rewarded advert:
// watched, the character is back at its anchor with one heart and the menu closes; skipped,
// nothing changes.
TEST(Scenario, LosingEveryHeartFailsTheLevelAndAWatchedAdvertBringsTheCharacterBackWithOneHeart) {
    const std::string hearts = "oyunKontrol.toplananKalp", dying = "oyunKontrol.gzlzmn",
                      failed = "GameUI.levelFailerMenu:active";
    const std::string at = "tag:Player:position";
    struct Case {
        const char* adverts;
        bool watched;
    } cases[] = {{"ready", true}, {"skip", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adverts);
        Played r =
            Play("hidden-floors.json", 17, {hearts, dying, failed, at, "GameUI.hearttext.text"}, "", c.adverts, 2);
        ASSERT_GT(r.size(), 900u);
        size_t shown = r.FirstWith(hearts, 3);
        ASSERT_LT(shown, r.size());
        vec3 spawn = Vec(r.Value(shown, at));

        std::vector<size_t> deaths = r.Rises(dying);
        ASSERT_EQ(deaths.size(), 3u) << "three hidden floors";
        for (size_t d = 0; d < deaths.size(); ++d) {
            SCOPED_TRACE("hidden floor " + std::to_string(d + 1));
            EXPECT_EQ(r.Value(deaths[d], hearts), 2 - int(d));
            EXPECT_EQ(r.Value(deaths[d], "GameUI.hearttext.text"), std::to_string(2 - d));
            size_t after =
                r.First([&](size_t i) { return r.Value(i, dying) == false || r.Value(i, failed) == true; }, deaths[d]);
            ASSERT_LT(after, r.size());
            EXPECT_NEAR(r.Scaled(after) - r.Scaled(deaths[d]), kHiddenFloorWait, 1.5 * kFrame);
            bool last = d + 1 == deaths.size();
            EXPECT_EQ(r.Value(after, failed), last) << (last ? "no heart left: the failed menu" : "back at the anchor");
            if (!last) {
                EXPECT_LT(glm::distance(Vec(r.Value(after, at)), spawn), 1e-3f);
            }
        }

        const size_t end = r.size() - 1;
        if (c.watched) {
            EXPECT_EQ(r.Value(end, hearts), 1);
            EXPECT_EQ(r.Value(end, failed), false) << "the failed menu closed";
            EXPECT_EQ(r.Value(end, dying), false);
            EXPECT_LT(glm::distance(Vec(r.Value(end, at)), spawn + kRest), 5e-3f) << "back at the anchor";
            EXPECT_EQ(r.Value(end, "GameUI.hearttext.text"), "1");
        } else {
            EXPECT_EQ(r.Value(end, hearts), 0);
            EXPECT_EQ(r.Value(end, failed), true) << "the failed menu stays";
            EXPECT_GT(glm::distance(Vec(r.Value(end, at)), spawn), 5.0f) << "still down in the pit";
        }
    }
}

// From the menu to level 17, whose next action stays in scene 2 and shows list index 0 in place
// while "SelectedLevel" counts on to 18; back in the menu, level 18 loads the second set.
TEST(Scenario, AfterLevelSeventeenTheNextLevelChangesInPlaceAndLevelEighteenFromTheMenuLoadsTheSecondSet) {
    const std::string complete = "GameUI.levelCompMenu:active";
    Played r = Play("level-17-to-18.json", 24,
                    {kLoading, kActiveLevel, kCharShown, "/Level0:active", "/Level17:active", complete,
                     "GameManager.sl", "GameManager.isMayanLevel", "settings:SelectedLevel"},
                    R"({"OpenedLevel": 18})");
    ASSERT_GT(r.size(), 1300u);

    size_t shown = r.FirstWith(kCharShown, true);
    ASSERT_LT(shown, r.size());
    EXPECT_EQ(r.Scene(shown), 2);
    EXPECT_EQ(r.Value(shown, kActiveLevel), "/Level17");
    EXPECT_EQ(r.Value(shown, "settings:SelectedLevel"), 17);

    size_t changed = r.FirstWith("settings:SelectedLevel", 18, shown);
    ASSERT_LT(changed, r.size());
    EXPECT_EQ(r.Value(changed, kActiveLevel), "/Level0") << "list index 0 of scene 2";
    EXPECT_EQ(r.Value(changed, "GameManager.sl"), 0);
    EXPECT_EQ(r.Value(changed, "/Level0:active"), true);
    EXPECT_EQ(r.Value(changed, "/Level17:active"), false);
    size_t left = r.First([&](size_t i) { return r.Scene(i) != 2; }, changed);
    ASSERT_LT(left, r.size());
    for (size_t i = shown; i < left; ++i) {
        ASSERT_EQ(r.Value(i, kLoading), false) << "no scene load; frame " << i;
        ASSERT_EQ(r.Value(i, kCharShown), true) << "the same character plays on; frame " << i;
        ASSERT_EQ(r.Value(i, complete), false) << "frame " << i;
    }
    EXPECT_GT(r.Real(left) - r.Real(changed), 1.5) << "the level stayed shown";

    // The menu, then level 18: scene 3 with its first level.
    EXPECT_EQ(r.Scene(left), 1);
    size_t second = r.First([&](size_t i) { return r.Scene(i) == 3; }, left);
    ASSERT_LT(second, r.size()) << "scene 3 never loaded";
    size_t made = r.FirstWith(kActiveLevel, "/Level0", second);
    ASSERT_LT(made, r.size());
    EXPECT_EQ(r.Value(made, "GameManager.isMayanLevel"), true);
    EXPECT_EQ(r.Value(made, "GameManager.sl"), 0) << "18 is list index 0 of the second set";
    EXPECT_EQ(r.Value(made, "settings:SelectedLevel"), 18);
    size_t lift = r.FirstWith(kLoading, false, made);
    size_t play = r.FirstWith(kCharShown, true, made);
    ASSERT_LT(play, r.size());
    EXPECT_NEAR(r.Scaled(play) - r.Scaled(lift), kShowDelay, 2 * kFrame);
}

// The pause button and the pause menu's resume button, with both sound switches on (a fresh
// install turns them on): effects silent, interface sounds on and the music 15 dB down while
// paused; everything back at 0 dB once the walls have slid out and the game runs again.
TEST(Scenario, PauseAndResumeSetTheMixerFromTheSoundSwitches) {
    const std::string sfx = "mixer:SFXVolume", ui = "mixer:SFXUIVolume", music = "mixer:MusicVolume";
    Played r = Play("pause-resume.json", 12,
                    {sfx, ui, music, "PausePanel.pausePanelOpen", "settings:SFXSettings", "settings:MusicSettings"}, "",
                    "none", 2);
    ASSERT_GT(r.size(), 600u);
    EXPECT_EQ(r.Value(0, "settings:SFXSettings"), 1);
    EXPECT_EQ(r.Value(0, "settings:MusicSettings"), 1);

    size_t paused = r.First([&](size_t i) { return r.TimeScale(i) == 0; });
    ASSERT_LT(paused, r.size()) << "the pause button did not pause";
    size_t resumed = r.First([&](size_t i) { return r.TimeScale(i) == 1; }, paused);
    ASSERT_LT(resumed, r.size()) << "never resumed";
    size_t closing = r.FirstWith("PausePanel.pausePanelOpen", false, paused);
    EXPECT_LT(closing, resumed) << "the game resumes once the walls have slid out";

    for (size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE("t " + std::to_string(r.Real(i)));
        bool isPaused = i >= paused && i < resumed;
        ASSERT_EQ(r.Value(i, sfx), isPaused ? -80 : 0);
        ASSERT_EQ(r.Value(i, ui), 0);
        ASSERT_EQ(r.Value(i, music), isPaused ? -15 : 0);
        if (isPaused) {
            ASSERT_EQ(r.TimeScale(i), 0);
        }
    }
    EXPECT_EQ(r.TimeScale(r.size() - 1), 1);
}

// Level 21 (the bell tower) played by its solution from the second set's scene: its goal lies in
// the end zone, past the end marker. The goal records the level as done; the screen's fader
// darkens by 0.08 of what is left each frame (not each second) from the frame the zone and the
// marker both hold, the boot scene loads directly on the frame it passes 0.95 (the 36th), and it
// goes on to the main menu: the level-complete menu never opens, and the next level is open.
TEST(Scenario, TheBellTowerFadesOutAtItsGoalAndGoesBackToTheMainMenuWithTheNextLevelOpen) {
    const std::string goal = "oyunKontrol.hedef", complete = "GameUI.levelCompMenu:active";
    const std::string zone = "/Level3/Hazards/EndZone", marker = zone + "/EndMarker:EndTrigger.reachedTheEnd";
    const std::string fading = zone + ":EndZone.startFade", loading = zone + ":EndZone.initiatedLoad";
    const std::string fader = zone + "/FadeCanvas/Fader:Image.color", opened = "settings:OpenedLevel";
    Played r = Play("solutions/level-21.json", 45,
                    {kActiveLevel, goal, marker, fading, loading, fader, complete, opened, "MenuManager:active"},
                    R"({"OpenedLevel": 21, "SelectedLevel": 21})", "none", 3);
    ASSERT_GT(r.size(), 600u);
    EXPECT_EQ(r.Value(0, opened), 21);

    size_t reached = r.FirstWith(goal, true);
    ASSERT_LT(reached, r.size()) << "the goal was not reached";
    EXPECT_EQ(r.Value(reached, kActiveLevel), "/Level3");
    EXPECT_EQ(r.Value(reached, opened), 22) << "the goal records the level as done";
    size_t passed = r.FirstWith(marker, true);
    ASSERT_LT(passed, reached) << "the end marker lies before the goal";

    // The fade: from the frame the zone is entered (the marker already passed), each frame's alpha
    // the last one's plus 0.08 of what was left.
    size_t start = r.FirstWith(fading, true);
    ASSERT_LT(start, r.size());
    EXPECT_LE(start, reached + 1) << "the goal stands in the zone";
    size_t left = r.First([&](size_t i) { return r.Scene(i) != 3; }, start);
    ASSERT_LT(left, r.size()) << "the level scene was never left";
    float alpha = r.Value(start - 1, fader)[3];
    EXPECT_EQ(alpha, 0.0f) << "clear until then";
    for (size_t i = start; i < left; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        float now = r.Value(i, fader)[3];
        EXPECT_NEAR(now, alpha + (1 - alpha) * 0.08f, 1e-5f);
        EXPECT_LE(now, 0.95f);
        EXPECT_EQ(r.Value(i, loading), false);
        alpha = now;
    }
    // The next frame's step passes 0.95 and loads: that frame already ends in the boot scene.
    EXPECT_GT(alpha + (1 - alpha) * 0.08f, 0.95f);
    EXPECT_EQ(left - start, 35u) << "0.92 to the 36th power is the first below 0.05";

    // Straight to the boot scene, and on to the main menu; no level-complete menu on the way.
    EXPECT_EQ(r.Scene(left), 0) << "the boot scene, directly";
    size_t menu = r.First([&](size_t i) { return r.Scene(i) == 1; }, left);
    ASSERT_LT(menu, r.size()) << "the main menu never came back";
    for (size_t i = 0; i < r.size(); ++i) ASSERT_NE(r.Value(i, complete), true) << "frame " << i;
    EXPECT_EQ(r.Value(r.size() - 1, opened), 22) << "the next level is open in the menu";
    EXPECT_EQ(r.Value(r.size() - 1, "MenuManager:active"), true);
}

}  // namespace
}  // namespace kw::apptest
