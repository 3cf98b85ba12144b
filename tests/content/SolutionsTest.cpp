// Every distinct level of the two level scenes played headless through the keyway command by its
// solution timeline (content/inputs/solutions/level-NN.json, written by
// tools/content/make_solutions.py), with the level scene as the start scene and a settings file
// that selects the level, at 30, 60 and 120 frames per second. A solution drives the character
// only with fingers on the on-screen controls, as a player does (a level with a keyboard-mode
// device: only with the keyboard); it must work every device of the level until the device has
// moved what it moves where it sends it, collect every key, keep a heart, reach the goal and
// unlock the next level, or, on the last temple level, end with the course-end swing and the flag
// finale's game-complete panel; a level that ends in the fade-out goes back to the main menu
// instead of opening the level-complete menu. The checks read traced states, not frame numbers.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include <nlohmann/json.hpp>

#include "game/GameTypes.h"
#include "tests/content/HeadlessPlay.h"
#include "tests/content/LevelPlans.h"

namespace kw::apptest {
namespace {

using nlohmann::json;
using test::ContentRoot;

enum class Hands { Fingers, Keyboard };

struct Solution {
    int level;    // the global level number ("SelectedLevel") that first plays this level
    int scene;    // build index of its level scene
    bool finale;  // ends with the flag finale instead of a goal
    Hands hands;  // the keyboard where the level has a keyboard-mode device
};

constexpr Solution kSolutions[] = {
    {0, 2, false, Hands::Fingers},  {1, 2, false, Hands::Fingers},  {2, 2, false, Hands::Fingers},
    {3, 2, false, Hands::Fingers},  {4, 2, false, Hands::Keyboard}, {5, 2, false, Hands::Fingers},
    {6, 2, false, Hands::Fingers},  {7, 2, false, Hands::Fingers},  {8, 2, false, Hands::Fingers},
    {9, 2, false, Hands::Fingers},  {10, 2, false, Hands::Fingers},
    {18, 3, false, Hands::Fingers}, {19, 3, false, Hands::Fingers}, {20, 3, false, Hands::Fingers},
    {21, 3, false, Hands::Fingers}, {23, 3, true, Hands::Fingers},
};

bool KeyboardLevel(const json& plan) {
    for (const json& d : plan["devices"])
        if (d["mode"] == "keys") return true;
    return false;
}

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
            expected.push_back({s.first + int(i), s.index, plan["goal"].is_null(),
                                KeyboardLevel(plan) ? Hands::Keyboard : Hands::Fingers});
        }
    }
    ASSERT_EQ(expected.size(), std::size(kSolutions));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(kSolutions[i].level, expected[i].level);
        EXPECT_EQ(kSolutions[i].scene, expected[i].scene);
        EXPECT_EQ(kSolutions[i].finale, expected[i].finale) << "level " << expected[i].level;
        EXPECT_EQ(kSolutions[i].hands, expected[i].hands) << "level " << expected[i].level;
    }
    std::set<std::string> files, wanted;
    for (const auto& entry : fs::directory_iterator(ContentRoot() / "inputs/solutions"))
        files.insert(entry.path().filename().string());
    for (const Solution& s : kSolutions) wanted.insert(SolutionFile(s.level).filename().string());
    EXPECT_EQ(files, wanted) << "one timeline per distinct level, nothing else";
}

// Phones run at 30 and at 120 frames per second as well as at 60: a solution must finish at each.
// Under the sanitizers each is played at 60 only: the other rates run the same code, and the
// optimised build plays all three.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kFrameRates[] = {60};
#else
constexpr int kFrameRates[] = {30, 60, 120};
#endif

class SolutionRun : public ::testing::TestWithParam<std::tuple<Solution, int>> {};

TEST_P(SolutionRun, CollectsEveryKeyKeepsAHeartAndFinishesTheLevel) {
    const auto [s, fps] = GetParam();
    RegisterGameTypes();

    // Fingers on the controls (or keys) only: no placement, field write or call does the player's work.
    const fs::path file = SolutionFile(s.level);
    ASSERT_TRUE(fs::exists(file)) << file;
    json timeline = json::parse(ReadText(file));
    const json& events = timeline["events"];
    ASSERT_FALSE(events.empty());
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        const json& e = events[i];
        if (s.hands == Hands::Keyboard) {
            ASSERT_TRUE(e.contains("key") || e.contains("axis")) << "event " << i << " is not a key: " << e.dump();
            if (e.contains("axis")) {
                EXPECT_TRUE(e["axis"] == "Horizontal" || e["axis"] == "Vertical") << "the walk axes only";
            }
            continue;
        }
        ASSERT_TRUE(e.contains("touch")) << "event " << i << " is not a touch: " << e.dump();
        EXPECT_TRUE(e["touch"] == 0 || e["touch"] == 1)
            << "a thumb on the joystick, a finger on the jump button or a device's button";
    }
    EXPECT_EQ(events.back().value("quit", false), true) << "the timeline ends the run";

    const std::string keys = "oyunKontrol.toplananAnahtar", needed = "oyunKontrol.toplamAnahtar";
    const std::string hearts = "oyunKontrol.toplananKalp", goal = "oyunKontrol.hedef",
                      swing = "oyunKontrol.cameraTargetEnd";
    const std::string panel = "GameCompMenu.open", complete = "GameUI.levelCompMenu:active",
                      opened = "settings:OpenedLevel";
    const std::string level = "GameManager.activeLevel", at = "tag:Player:position";
    json plan =
        PlanOfTemplate(LevelTemplates(s.scene == 2 ? "scenes/set1.json" : "scenes/set2.json")[ListIndex(s.level)]);
    ASSERT_FALSE(plan.is_null());
    // What each device moves (a door post: how far its door has opened; a slot door: its leaf,
    // sunk once the three blocks are set; a capstan: the door that slides with its turn).
    const std::string root = "/Level" + std::to_string(ListIndex(s.level)) + "/";
    std::vector<std::string> traces = {keys, needed, hearts, goal, swing, panel, complete, opened, level, at};
    for (const json& d : plan["devices"])
        traces.push_back(d["closed"] == d["open"] ? root + d["object"].get<std::string>() + ":OnlyFrontOpenDoor.input"
                                                  : root + d["moves"].get<std::string>() + ":position");
    Sandbox box;
    box.File("settings.json", json{{"OpenedLevel", s.level}, {"SelectedLevel", s.level}}.dump());
    Play p = PlayRun(box,
                     {"--headless", "--content", ContentRoot().string(), "--scene-index", std::to_string(s.scene),
                      "--input", file.string(), "--seconds", std::to_string(kRunLimit), "--dt",
                      std::to_string(1.0 / fps), "--trace-every", std::to_string(fps / 6)},
                     traces);
    ASSERT_GT(p.frames.size(), 100u);
    EXPECT_TRUE(p.Errors().empty()) << p.result.log;
    EXPECT_FALSE(Contains(p.result.log, "skipped")) << p.result.log;
    const size_t last = p.frames.size() - 1;
    EXPECT_LT(p.Real(last), kRunLimit - 1) << "the timeline's quit ended the run";
    // A level that ends in the fade-out is left for the main menu after its goal: what it held is
    // read at the goal.
    const bool fades = !plan["fade"].is_null();
    std::vector<size_t> goals = p.Rises(goal);
    const size_t inLevel = fades && !goals.empty() ? goals[0] : last;
    EXPECT_EQ(p.frames[inLevel]["scene"], s.scene);
    EXPECT_EQ(p.Value(inLevel, level), "/Level" + std::to_string(ListIndex(s.level))) << "the selected level was played";
    EXPECT_EQ(p.Value(0, opened), s.level);

    const int total = plan["keyCount"];
    ASSERT_GT(total, 0);
    EXPECT_EQ(p.Value(inLevel, needed), total);
    EXPECT_EQ(p.Value(inLevel, keys), total) << "every key collected";

    int fewest = 3;
    for (size_t i = 0; i < p.frames.size(); ++i)
        if (p.Value(i, hearts).is_number()) fewest = std::min(fewest, p.Value(i, hearts).get<int>());
    EXPECT_GE(fewest, 1) << "a heart kept all the way";
    EXPECT_GE(p.Value(inLevel, hearts).get<int>(), 1);

    // Every device was worked: what it moves started at rest and got where the device sends it
    // (a door opened all the way) before the goal.
    const size_t end = goals.empty() ? last : goals[0];
    for (size_t k = 0; k < plan["devices"].size(); ++k) {
        const json& d = plan["devices"][k];
        const std::string& item = traces[traces.size() - plan["devices"].size() + k];
        std::optional<size_t> first, arrived;
        for (size_t i = 0; i <= end; ++i) {
            const json& v = p.Value(i, item);
            if (v.is_null()) continue;
            if (!first) first = i;
            const bool there = d["closed"] == d["open"]
                                   ? v.get<float>() >= 1.0f
                                   : glm::distance(test::PlanVec(v), test::PlanVec(d["open"])) < 0.1f;
            if (there && !arrived) arrived = i;
        }
        ASSERT_TRUE(first.has_value()) << item;
        if (d["closed"] != d["open"]) {
            EXPECT_LT(glm::distance(test::PlanVec(p.Value(*first, item)), test::PlanVec(d["closed"])), 0.05f)
                << item << " starts at rest";
        } else {
            EXPECT_EQ(p.Value(*first, item).get<float>(), 0.0f) << item << " starts shut";
        }
        EXPECT_TRUE(arrived.has_value()) << item << " never got where its device sends it";
    }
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
        if (fades) {
            // The screen fades out in place of the level-complete menu, and the boot scene leads
            // back to the main menu.
            EXPECT_EQ(p.frames[last]["scene"], 1) << "back in the main menu";
            for (size_t i = 0; i < p.frames.size(); ++i) EXPECT_NE(p.Value(i, complete), true) << "at " << i;
        } else {
            EXPECT_EQ(p.Value(last, complete), true) << "the level-complete menu followed";
        }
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
