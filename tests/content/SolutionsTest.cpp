// Every distinct level of the two level scenes played headless through the keyway command by its
// solution timeline (content/inputs/solutions/level-NN.json, written by
// tools/content/make_solutions.py), with the level scene as the start scene and a settings file
// that selects the level, at 30, 60 and 120 frames per second. A solution drives the character
// only with fingers on the on-screen controls, as a player does; it must collect every key, keep a
// heart, reach the goal and unlock the next level, or, on the last temple level, end with the
// course-end swing and the flag finale's game-complete panel. The checks read traced states, not
// frame numbers.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "game/GameTypes.h"
#include "tests/content/HeadlessPlay.h"
#include "tests/content/LevelPlans.h"

namespace kw::apptest {
namespace {

using nlohmann::json;
using test::ContentRoot;

struct Solution {
    int level;    // the global level number ("SelectedLevel") that first plays this level
    int scene;    // build index of its level scene
    bool finale;  // ends with the flag finale instead of a goal
};

constexpr Solution kSolutions[] = {
    {0, 2, false}, {1, 2, false}, {2, 2, false}, {18, 3, false}, {19, 3, false}, {23, 3, true},
};

constexpr double kRunLimit = 90;  // seconds; every solution quits well before

std::string Padded(int level) { return (level < 10 ? "0" : "") + std::to_string(level); }
fs::path SolutionFile(int level) { return ContentRoot() / "inputs/solutions" / ("level-" + Padded(level) + ".json"); }
int ListIndex(int level) { return level < 18 ? level : level - 18; }

// The level templates of a level scene in the order of its level manager's list.
std::vector<std::string> LevelTemplates(const std::string& scene) {
    json doc = json::parse(ReadText(ContentRoot() / scene));
    std::map<std::string, std::string> templates;
    const json* levels = nullptr;
    for (const json& o : doc["objects"]) {
        if (o.contains("id") && o.contains("template")) templates[o["id"]] = o["template"];
        if (o.contains("components"))
            for (const json& c : o["components"])
                if (c["type"] == "GameManager") levels = &c["Levels"];
    }
    std::vector<std::string> out;
    if (!levels) {
        ADD_FAILURE() << scene << " has no level manager";
        return out;
    }
    for (const json& ref : *levels) out.push_back(templates[ref.get<std::string>().substr(1)]);
    return out;
}

json PlanOfTemplate(const std::string& path) {
    const json plans = test::LevelPlans();
    for (const json& set : plans["sets"])
        for (const json& level : set["levels"])
            if (level["template"] == path) return level;
    return nullptr;
}

TEST(Solutions, EveryDistinctLevelOfTheLevelScenesHasOneUnderItsFirstNumber) {
    std::vector<Solution> expected;
    struct Scene {
        const char* file;
        int index, first;
    } scenes[] = {{"scenes/set1.json", 2, 0}, {"scenes/set2.json", 3, 18}};
    for (const Scene& s : scenes) {
        std::set<std::string> seen;
        std::vector<std::string> templates = LevelTemplates(s.file);
        for (size_t i = 0; i < templates.size(); ++i) {
            if (!seen.insert(templates[i]).second) continue;
            json plan = PlanOfTemplate(templates[i]);
            ASSERT_FALSE(plan.is_null()) << "no plan for " << templates[i];
            expected.push_back({s.first + int(i), s.index, plan["goal"].is_null()});
        }
    }
    ASSERT_EQ(expected.size(), std::size(kSolutions));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(kSolutions[i].level, expected[i].level);
        EXPECT_EQ(kSolutions[i].scene, expected[i].scene);
        EXPECT_EQ(kSolutions[i].finale, expected[i].finale) << "level " << expected[i].level;
    }
    std::set<std::string> files, wanted;
    for (const auto& entry : fs::directory_iterator(ContentRoot() / "inputs/solutions"))
        files.insert(entry.path().filename().string());
    for (const Solution& s : kSolutions) wanted.insert(SolutionFile(s.level).filename().string());
    EXPECT_EQ(files, wanted) << "one timeline per distinct level, nothing else";
}

// Phones run at 30 and at 120 frames per second as well as at 60: a solution must finish at each.
constexpr int kFrameRates[] = {30, 60, 120};

class SolutionRun : public ::testing::TestWithParam<std::tuple<Solution, int>> {};

TEST_P(SolutionRun, CollectsEveryKeyKeepsAHeartAndFinishesTheLevel) {
    const auto [s, fps] = GetParam();
    RegisterGameTypes();

    // Fingers on the controls only: no placement, field write or call does the player's work.
    const fs::path file = SolutionFile(s.level);
    ASSERT_TRUE(fs::exists(file)) << file;
    json timeline = json::parse(ReadText(file));
    const json& events = timeline["events"];
    ASSERT_FALSE(events.empty());
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        const json& e = events[i];
        ASSERT_TRUE(e.contains("touch")) << "event " << i << " is not a touch: " << e.dump();
        EXPECT_TRUE(e["touch"] == 0 || e["touch"] == 1) << "a thumb on the joystick, a finger on the jump button";
    }
    EXPECT_EQ(events.back().value("quit", false), true) << "the timeline ends the run";

    const std::string keys = "oyunKontrol.toplananAnahtar", needed = "oyunKontrol.toplamAnahtar";
    const std::string hearts = "oyunKontrol.toplananKalp", goal = "oyunKontrol.hedef",
                      swing = "oyunKontrol.cameraTargetEnd";
    const std::string panel = "GameCompMenu.open", complete = "GameUI.levelCompMenu:active",
                      opened = "settings:OpenedLevel";
    const std::string level = "GameManager.activeLevel", at = "tag:Player:position";
    Sandbox box;
    box.File("settings.json", json{{"OpenedLevel", s.level}, {"SelectedLevel", s.level}}.dump());
    Play p = PlayRun(box,
                     {"--headless", "--content", ContentRoot().string(), "--scene-index", std::to_string(s.scene),
                      "--input", file.string(), "--seconds", std::to_string(kRunLimit), "--dt",
                      std::to_string(1.0 / fps), "--trace-every", std::to_string(fps / 6)},
                     {keys, needed, hearts, goal, swing, panel, complete, opened, level, at});
    ASSERT_GT(p.frames.size(), 100u);
    EXPECT_TRUE(p.Errors().empty()) << p.result.log;
    EXPECT_FALSE(Contains(p.result.log, "skipped")) << p.result.log;
    const size_t last = p.frames.size() - 1;
    EXPECT_LT(p.Real(last), kRunLimit - 1) << "the timeline's quit ended the run";
    EXPECT_EQ(p.frames[last]["scene"], s.scene);
    EXPECT_EQ(p.Value(last, level), "/Level" + std::to_string(ListIndex(s.level))) << "the selected level was played";
    EXPECT_EQ(p.Value(0, opened), s.level);

    json plan =
        PlanOfTemplate(LevelTemplates(s.scene == 2 ? "scenes/set1.json" : "scenes/set2.json")[ListIndex(s.level)]);
    ASSERT_FALSE(plan.is_null());
    const int total = plan["keyCount"];
    ASSERT_GT(total, 0);
    EXPECT_EQ(p.Value(last, needed), total);
    EXPECT_EQ(p.Value(last, keys), total) << "every key collected";

    int fewest = 3;
    for (size_t i = 0; i < p.frames.size(); ++i)
        if (p.Value(i, hearts).is_number()) fewest = std::min(fewest, p.Value(i, hearts).get<int>());
    EXPECT_GE(fewest, 1) << "a heart kept all the way";
    EXPECT_GE(p.Value(last, hearts).get<int>(), 1);

    std::vector<size_t> goals = p.Rises(goal);
    if (s.finale) {
        EXPECT_TRUE(goals.empty()) << "the finale level has no goal";
        std::vector<size_t> swings = p.Rises(swing), panels = p.Rises(panel);
        ASSERT_EQ(swings.size(), 1u) << "the course end swung the camera";
        ASSERT_EQ(panels.size(), 1u) << "the flag climbed and the game-complete panel opened";
        EXPECT_LT(swings[0], panels[0]);
        EXPECT_EQ(p.Value(panels[0], keys), total) << "the keys were in before the finale";
        EXPECT_EQ(p.Value(last, panel), true);
        EXPECT_EQ(p.Value(last, opened), s.level) << "no goal, no new level";
    } else {
        ASSERT_EQ(goals.size(), 1u) << "the goal was reached once; last at " << p.Value(last, at).dump();
        ASSERT_GT(goals[0], 0u);
        EXPECT_EQ(p.Value(goals[0], keys), total) << "the keys were in before the goal";
        EXPECT_EQ(p.Value(goals[0] - 1, opened), s.level);
        EXPECT_EQ(p.Value(last, opened), s.level + 1) << "the next level is unlocked";
        EXPECT_EQ(p.Value(last, complete), true) << "the level-complete menu followed";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, SolutionRun,
                         ::testing::Combine(::testing::ValuesIn(kSolutions), ::testing::ValuesIn(kFrameRates)),
                         [](const auto& info) {
                             return "Level" + Padded(std::get<0>(info.param).level) + "At" +
                                    std::to_string(std::get<1>(info.param)) + "fps";
                         });

}  // namespace
}  // namespace kw::apptest
