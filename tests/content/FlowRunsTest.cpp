// The game flow as headless runs of the project's main build play it: the sound levels every scene
// starts with, every way of starting a scene (through the loader or without it) ending with time
// running, stored values out of range, and web addresses that a headless run never opens.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/GameTypes.h"
#include "platform/UrlOpener.h"
#include "tests/content/HeadlessPlay.h"
#include "tests/content/ProjectSceneWorld.h"

namespace kw::apptest {
namespace {

using nlohmann::json;

const std::vector<std::string> kLevels = {"mixer:SFXVolume", "mixer:SFXUIVolume", "mixer:MusicVolume"};

// Calls of registered operations at moments of real time, with an argument where one is given.
struct Calls {
    json events = json::array();
    Calls& Call(double at, const std::string& target, const std::string& method, json arg = nullptr) {
        json e{{"at", at}, {"call", target}, {"method", method}};
        if (!arg.is_null()) e["arg"] = arg;
        events.push_back(e);
        return *this;
    }
    Calls& Place(double at, const std::string& target, const std::string& to) {
        events.push_back({{"at", at}, {"place", target}, {"to", to}});
        return *this;
    }
};

// A headless run of the main build: from the boot scene, or from the scene with this build index.
Play PlayGame(const Sandbox& box, double seconds, const std::vector<std::string>& traces, const Calls& calls,
              int sceneIndex = 0) {
    std::vector<std::string> args{"--headless",
                                  "--content",
                                  test::ProjectContent().string(),
                                  "--seconds",
                                  std::to_string(seconds),
                                  "--input",
                                  box.File("calls.json", json{{"events", calls.events}}.dump()).string()};
    if (sceneIndex) args.insert(args.end(), {"--scene-index", std::to_string(sceneIndex)});
    return PlayRun(box, args, traces);
}

// The three mixer levels at a moment: effects, interface, music.
std::vector<float> LevelsAt(const Play& p, double seconds) {
    std::vector<float> out;
    for (const std::string& item : kLevels) {
        const json& v = p.ValueAt(seconds, item);
        out.push_back(v.is_number() ? v.get<float>() : 999.0f);
    }
    return out;
}

// A level scene started on its own runs its start sequence at once; the character is in play 3.5 s in.
constexpr double kLevelInPlay = 4.0;
// From the boot scene the menu is up at 2.3 s; a level asked for then is in play 6 s later.
constexpr double kMenuUp = 2.3;

TEST(FlowRuns, EverySceneStartsAtTheStoredSwitchesAndAbsentSwitchesPlay) {
    RegisterGameTypes();
    const char* offBoth = R"({"SFXSettings": -1, "MusicSettings": -1, "FirstSoundSettings": 3})";
    const char* musicOff = R"({"SFXSettings": 1, "MusicSettings": -1, "FirstSoundSettings": 3})";
    // Switches that were never written although the settings page counts as set up: the page shows
    // them on, and so they play.
    const char* absent = R"({"FirstSoundSettings": 3})";
    struct Case {
        const char* name;
        const char* settings;  // nullptr: a fresh install (the level's settings page turns both on)
        int startScene;
        std::vector<std::pair<double, std::string>> calls;  // GameUI operations, or "level": the menu's level
        double at;                                          // when the levels are looked at
        int scene;
        std::vector<float> levels;  // effects, interface, music
    } cases[] = {
        {"the menu after the boot, both switches off", offBoth, 0, {}, 3.0, 1, {-80, -80, -80}},
        {"the menu after a paused level started on its own",
         nullptr,
         2,
         {{kLevelInPlay, "GamePause"}, {kLevelInPlay + 1, "MainMenu"}},
         kLevelInPlay + 1.5,
         1,
         {0, 0, 0}},
        {"the menu after a paused level loaded by the loader, music off",
         musicOff,
         0,
         {{kMenuUp, "level"}, {kMenuUp + 6, "GamePause"}, {kMenuUp + 7, "MainMenu"}},
         kMenuUp + 7.5,
         1,
         {0, 0, -80}},
        {"the same level again after a pause",
         nullptr,
         2,
         {{kLevelInPlay, "GamePause"}, {kLevelInPlay + 1, "RestartGame"}},
         kLevelInPlay + 1.5,
         2,
         {0, 0, 0}},
        {"absent switches paused", absent, 2, {{kLevelInPlay, "GamePause"}}, kLevelInPlay + 0.5, 2, {-80, 0, -15}},
        {"absent switches resumed",
         absent,
         2,
         {{kLevelInPlay, "GamePause"}, {kLevelInPlay + 1, "GameUnPause"}},
         kLevelInPlay + 1.5,
         2,
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        if (c.settings) box.File("settings.json", c.settings);
        Calls calls;
        for (const auto& [at, call] : c.calls) {
            if (call == "level")
                calls.Call(at, "MenuManager", "LoadLevel");  // level 0, through the loader
            else
                calls.Call(at, "GameUI", call);
        }
        std::vector<std::string> traces = kLevels;
        traces.push_back("settings:SFXSettings");
        Play p = PlayGame(box, c.at + 0.1, traces, calls, c.startScene);
        size_t i = p.At(c.at);
        EXPECT_EQ(p.frames[i]["scene"], c.scene);
        EXPECT_EQ(LevelsAt(p, c.at), c.levels);
        if (c.settings == absent) {
            EXPECT_TRUE(p.Value(i, "settings:SFXSettings").is_null()) << "the switch stays absent";
        }
    }
}

TEST(FlowRuns, EveryStartPathEndsWithTimeRunningInTheSceneAskedFor) {
    RegisterGameTypes();
    struct Case {
        const char* name;
        int startScene;
        Calls calls;
        double until;  // the run's end: time runs in `scene` by then
        int scene;
    } cases[] = {
        // The boot scene loaded by the loader asks for the menu while its own bar still runs.
        {"the boot scene through the loader", 0, Calls().Call(kMenuUp, "LevelLoader", "LoadScene", 0), kMenuUp + 5, 1},
        // Started at a level scene there is no loader: the scenes are loaded directly.
        {"restart from the pause", 2,
         Calls().Call(kLevelInPlay, "GameUI", "GamePause").Call(kLevelInPlay + 1, "GameUI", "RestartGame"),
         kLevelInPlay + 5, 2},
        {"the main menu from the pause", 2,
         Calls().Call(kLevelInPlay, "GameUI", "GamePause").Call(kLevelInPlay + 1, "GameUI", "MainMenu"),
         kLevelInPlay + 2, 1},
        {"the main menu from the level-failed menu's button", 2,
         Calls().Call(kLevelInPlay, "GameUI", "GamePause").Call(kLevelInPlay + 1, "DigerKodlar", "menu"),
         kLevelInPlay + 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        Play p = PlayGame(box, c.until, {"GameManager.activeChar:active", "LevelLoader.ls"}, c.calls, c.startScene);
        size_t end = p.frames.size() - 1;
        EXPECT_EQ(p.frames[end]["scene"], c.scene);
        EXPECT_EQ(p.frames[end]["timeScale"], 1);
        EXPECT_GT(p.Scaled(end), p.Scaled(end - 30)) << "game time runs";
        if (c.scene == 2) {
            EXPECT_EQ(p.Value(end, "GameManager.activeChar:active"), true) << "the level started again";
        }
        if (c.startScene == 0) {
            size_t boot = p.At(kMenuUp + 0.5);
            EXPECT_EQ(p.frames[boot]["scene"], 0) << "the boot scene came in again";
            EXPECT_EQ(p.Value(boot, "LevelLoader.ls"), true);
        }
        EXPECT_TRUE(p.Errors().empty()) << p.Errors().front();
    }
}

TEST(FlowRuns, StoredValuesOutOfRangeAreReadAsTheNearestSoundValue) {
    RegisterGameTypes();
    const std::string look = "ControlSetup.zoneLook.magnitudeMultiplier";
    struct Case {
        const char* name;
        json settings;
        int startScene;
        Calls calls;                                         // at kLevelInPlay and later
        std::vector<std::pair<std::string, json>> expected;  // traced values at the run's end
    } cases[] = {
        {"a negative look sensitivity", {{"LookSensitivity", -3}}, 2, {}, {{look, 5}, {"settings:LookSensitivity", 5}}},
        {"the lowest look sensitivity",
         {{"LookSensitivity", INT_MIN}},
         2,
         {},
         {{look, 5}, {"settings:LookSensitivity", 5}}},
        {"a negative opened level keeps level 0 playable",
         {{"OpenedLevel", -5}},
         1,
         {},
         {{"MenuManager.levelButtons.0.interactable", true}, {"MenuManager.levelButtons.1.interactable", false}}},
        {"the largest opened level unlocks every level",
         {{"OpenedLevel", INT_MAX}},
         1,
         {},
         {{"MenuManager.levelButtons.0.interactable", true}, {"MenuManager.levelButtons.23.interactable", true}}},
        // Out of every entry's reach (18 levels in the first-set scene, 6 in the second): the nearest
        // level plays and the store names it.
        {"the largest selected level",
         {{"SelectedLevel", INT_MAX}},
         2,
         {},
         {{"GameManager.sl", 17}, {"settings:SelectedLevel", 17}}},
        {"a selected level beyond the second set: its last level, the finale",
         {{"SelectedLevel", 1000}},
         3,
         {},
         {{"GameManager.sl", 5}, {"settings:SelectedLevel", 23}}},
        {"a negative selected level",
         {{"SelectedLevel", -7}},
         2,
         {},
         {{"GameManager.sl", 0}, {"settings:SelectedLevel", 0}}},
        {"a negative selected level in the second set",
         {{"SelectedLevel", INT_MIN}},
         3,
         {},
         {{"GameManager.sl", 0}, {"settings:SelectedLevel", 18}}},
        // So Next counts on from there: after the first set's last level its list is walked again
        // in place, as after a real level 17.
        {"next after the largest selected level",
         {{"SelectedLevel", INT_MAX}},
         2,
         Calls().Call(kLevelInPlay, "DigerKodlar", "nextlevel"),
         {{"GameManager.sl", 0}, {"settings:SelectedLevel", 18}, {"scene", 2}}},
        {"next after the first set's last level",
         {{"SelectedLevel", 17}},
         2,
         Calls().Call(kLevelInPlay, "DigerKodlar", "nextlevel"),
         {{"GameManager.sl", 0}, {"settings:SelectedLevel", 18}, {"scene", 2}}},
        {"next in the in-place walk",
         {{"SelectedLevel", 20}},
         2,
         Calls().Call(kLevelInPlay, "DigerKodlar", "nextlevel"),
         {{"GameManager.sl", 3}, {"settings:SelectedLevel", 21}, {"scene", 2}}},
        {"next in the first set",
         {{"SelectedLevel", 0}},
         2,
         Calls().Call(kLevelInPlay, "DigerKodlar", "nextlevel"),
         {{"GameManager.sl", 1}, {"settings:SelectedLevel", 1}, {"scene", 2}}},
        // The goal with both at the integer limit: nothing overflows into a negative opened level.
        {"the goal at the integer limit",
         {{"SelectedLevel", INT_MAX}, {"OpenedLevel", INT_MAX}},
         2,
         Calls().Place(kLevelInPlay, "tag:Player", "tag:hedef"),
         {{"oyunKontrol.hedef", true}, {"settings:OpenedLevel", INT_MAX}}},
        {"the goal of the newest level still unlocks the next",
         {{"SelectedLevel", 2}, {"OpenedLevel", 2}},
         2,
         Calls().Place(kLevelInPlay, "tag:Player", "tag:hedef"),
         {{"oyunKontrol.hedef", true}, {"settings:OpenedLevel", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.File("settings.json", c.settings.dump());
        std::vector<std::string> traces;
        for (const auto& [item, value] : c.expected) traces.push_back(item);
        Play p = PlayGame(box, kLevelInPlay + 5, traces, c.calls, c.startScene);
        size_t end = p.frames.size() - 1;
        for (const auto& [item, value] : c.expected) EXPECT_EQ(p.Value(end, item), value) << item;
    }
}

TEST(FlowRuns, AHeadlessRunOpensNoWebAddressAndLogsIt) {
    RegisterGameTypes();
    struct Case {
        const char* name;
        int startScene;
        std::string target, method;
    } cases[] = {
        {"more games in the menu", 1, "MenuManager", "MoreGames"},
        {"the game-complete panel's first app", 2, "/HUD/GameComplete:GameCompMenu", "TryNow1"},
        {"the game-complete panel's second app", 2, "/HUD/GameComplete:GameCompMenu", "TryNow2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stands for the system's opener (or a start-up's own launcher): a headless run must not use it.
        std::vector<std::string> started;
        ScopedUrlLauncher system([&started](const std::vector<std::string>& argv) {
            started.push_back(argv.back());
            return true;
        });
        Sandbox box;
        Play p = PlayGame(box, 1, {"scene"}, Calls().Call(0.5, c.target, c.method), c.startScene);
        EXPECT_TRUE(started.empty()) << started.front();
        EXPECT_TRUE(Contains(p.result.log, "headless run: not opening https://")) << p.result.log;
    }
}

}  // namespace
}  // namespace kw::apptest
