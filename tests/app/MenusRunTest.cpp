// The in-level menus and the main menu in headless runs of the keyway command: scene files that
// wire them, input timelines that press their buttons, traces of the mixer, the time scale, the
// stored keys and the hearts, and the scripted advert providers of --adverts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/GameTypes.h"
#include "tests/app/AppTestSupport.h"

namespace kw::apptest {
namespace {

using nlohmann::json;

// SFX, SFXUI and Music are siblings under Master, each with a parameter of its own, so a pause can
// silence the effects while the menu's own sounds stay audible. The "mixer:" trace items use the
// parameter names.
constexpr const char* kMixer = R"({"format": "keyway-mixer/1",
  "groups": [{"name": "Master"}, {"name": "SFX", "parent": "Master"}, {"name": "SFXUI", "parent": "Master"},
             {"name": "Music", "parent": "Master"}],
  "parameters": [{"name": "SFXVolume", "group": "SFX"}, {"name": "SFXUIVolume", "group": "SFXUI"},
                 {"name": "MusicVolume", "group": "Music"}]})";

// A level scene: one level, the character placed by the scene, the HUD canvas with both menus,
// the pause panel with its settings page, and the menus' actions.
constexpr const char* kLevelScene = R"(
  {"id": "gm", "name": "GameManager", "components": [{"type": "GameManager", "Levels": ["#level0"],
     "activeChar": "#player", "sfxGroup": "audio/main.mixer.json#SFX", "camPos": [[0, 5, -5]], "camRot": [[20, 0, 0]],
     "firstCam": "#cam"}]},
  {"id": "cam", "name": "FirstCam"},
  {"id": "level0", "name": "Level0", "active": false,
   "components": [{"type": "Level", "spawnPoint": "#level0/Spawn", "door": "#door"}],
   "children": [{"name": "Spawn", "position": [2, 0, 0]}]},
  {"id": "door", "name": "Door", "components": [{"type": "Door"}]},
  {"id": "player", "name": "Player", "tag": "Player", "position": [9, 0, 0], "components": [{"type": "oyunKontrol"}]},
  {"id": "canvas", "name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"},
     {"type": "GameUI", "hearttext": "#hearts", "anahtarText": "#keys", "levelCompMenu": "#complete",
      "levelFailerMenu": "#failed", "ClosedObjs": ["#hearts", "#keys"]}],
   "children": [
     {"id": "hearts", "name": "Hearts", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
     {"id": "keys", "name": "Keys", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
     {"id": "complete", "name": "Complete", "active": false,
      "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "LevelCompUI", "image": "#complete", "t": "#complete"}]},
     {"id": "failed", "name": "Failed", "active": false,
      "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "LevelCompUI", "image": "#failed", "t": "#failed"}]},
     {"id": "pause", "name": "Pause", "components": [{"type": "RectTransform"},
        {"type": "PausePanel", "pauseMenu": "#pmenu", "settingsPanel": "#spage", "leftWall": "#lw", "rightWall": "#rw",
         "wallOpenSound": "#osnd", "wallCloseSound": "#csnd", "bgImage": "#bg"}],
      "children": [
        {"id": "pmenu", "name": "PauseMenu", "scale": [0, 0, 0], "components": [{"type": "RectTransform"}]},
        {"id": "spage", "name": "SettingsPage", "position": [0, 1080, 0], "components": [{"type": "RectTransform"},
           {"type": "SettingsMenu", "audioMixer": "audio/main.mixer.json", "sOn": "#son", "sOff": "#soff", "mOn": "#mon", "mOff": "#moff"}],
         "children": [{"id": "son", "name": "EffectsOn"}, {"id": "soff", "name": "EffectsOff"},
                      {"id": "mon", "name": "MusicOn"}, {"id": "moff", "name": "MusicOff"}]},
        {"id": "lw", "name": "LeftWall", "components": [{"type": "RectTransform", "anchoredPosition": [-741, 0]}]},
        {"id": "rw", "name": "RightWall", "components": [{"type": "RectTransform", "anchoredPosition": [741, 0]}]},
        {"id": "osnd", "name": "OpenSound", "components": [{"type": "AudioSource"}]},
        {"id": "csnd", "name": "CloseSound", "components": [{"type": "AudioSource"}]},
        {"id": "bg", "name": "Background", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image", "color": [0, 0, 0, 0.5]}]}]}]},
  {"name": "MenuActions", "components": [{"type": "DigerKodlar", "addHeartButton": "#heart"}],
   "children": [{"id": "heart", "name": "AddHeart", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]}]})";

// The main menu: two display models, six level buttons with a shine each, two pages.
constexpr const char* kMenuScene = R"(
  {"name": "MenuManager", "components": [{"type": "MenuManager", "charSpawnPoint": "#spawn", "chars": ["templates/model.json", "templates/model.json"],
     "menuCamera": "#camera", "ButtonsPanel": "#buttons", "Canvas": "#canvas", "Menus": ["#page0", "#page1"],
     "menuCameraPoss": [0, 10], "startParticlePos": "#spawn"}]},
  {"id": "spawn", "name": "CharSpawn"},
  {"id": "camera", "name": "MenuCamera"},
  {"id": "canvas", "name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
   "children": [{"id": "page0", "name": "Page0", "components": [{"type": "RectTransform"}]},
                {"id": "page1", "name": "Page1", "components": [{"type": "RectTransform"}],
                 "children": [{"id": "buttons", "name": "Buttons", "components": [{"type": "RectTransform"}], "children": [
                   {"name": "L0", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "UIButton"}, {"type": "ShineEffect"}]},
                   {"name": "L1", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "UIButton"}, {"type": "ShineEffect"}]},
                   {"name": "L2", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "UIButton"}, {"type": "ShineEffect"}]},
                   {"name": "L3", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "UIButton"}, {"type": "ShineEffect"}]},
                   {"name": "L4", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "UIButton"}, {"type": "ShineEffect"}]},
                   {"name": "L5", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "UIButton"}, {"type": "ShineEffect"}]}]}]}]})";

// Wraps a name into a scene object without components: Marker("Boot") gives {"name": "Boot"}. The
// name is pasted in unescaped, so it must not hold quotes or backslashes.
std::string Marker(const std::string& name) { return R"({"name": ")" + name + R"("})"; }

// Sets up a small project of four scenes and runs the game on it. Every test gets a new sandbox,
// but several runs within one test share it, and each run writes its own settings and timeline
// there first.
class MenusRun : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes();
        // The order of this list gives the scene indices the tests rely on: 1 is the menu, 2 the
        // level, and 3 the second set that a level button is expected to load. A scene put in
        // between would shift them.
        box.Write("builds/main.json",
                  R"({"scenes": ["scenes/boot.json", "scenes/menu.json", "scenes/level.json", "scenes/level2.json"]})");
        box.Write("audio/main.mixer.json", kMixer);
        box.Scene("scenes/boot.json", Marker("Boot"));
        box.Scene("scenes/menu.json", kMenuScene);
        box.Scene("scenes/level.json", kLevelScene);
        box.Scene("scenes/level2.json", Marker("SecondSet"));
        // The menu lists this one template twice, which makes 1 a valid choice of character as
        // well as 0.
        box.Write("templates/model.json", R"({"format": "keyway-scene/1", "objects": [{"name": "Model",
            "components": [{"type": "MenuCharControl"}, {"type": "Animator"}, {"type": "AudioSource"}]}]})");
    }

    // Runs headless from a scene with a timeline and traces; returns the traced frames.
    std::vector<json> Run(int scene, const std::string& events, const std::vector<std::string>& items,
                          const std::string& settings, const char* adverts = "ready", float seconds = 4,
                          int status = 0) {
        box.File("settings.json", settings);
        // The events are pasted between the brackets of a JSON array, so callers pass objects
        // separated by commas and no brackets of their own.
        std::vector<std::string> args{"--headless",
                                      "--scene-index",
                                      std::to_string(scene),
                                      "--seconds",
                                      std::to_string(seconds),
                                      "--adverts",
                                      adverts,
                                      "--input",
                                      box.File("input.json", R"({"events": [)" + events + "]}").string()};
        for (const std::string& item : items) args.insert(args.end(), {"--trace", item});
        RunResult r = box.Run(args);
        // A fatal assertion cannot be used in a function that returns a value, so a wrong status
        // is recorded and the run's frames are still returned. That is why callers check that
        // there are frames before they use front() or back().
        EXPECT_EQ(r.status, status) << r.log;
        std::vector<json> frames;
        // parse throws on a line that is not JSON, so the program's standard output must hold
        // nothing but trace lines.
        for (const std::string& line : Lines(r.out)) frames.push_back(json::parse(line));
        return frames;
    }
    // Unscaled time goes on while the time scale is 0, so it can be compared with the timeline's
    // times during a pause too.
    static double Real(const json& f) { return f["unscaledTime"].get<double>(); }

    Sandbox box;
};

// Walks the frames through three phases: running, paused (time scale 0) and resumed. Music is off
// in the settings, so it must read -80 in all of them, while the effects go from 0 to -80 and
// back.
TEST_F(MenusRun, PauseButtonsFromATimelineSetTimeAndMixerAndTheWallsResume) {
    auto frames = Run(2,
                      R"({"at": 0.5, "call": "GameUI", "method": "GamePause"},
                         {"at": 1.5, "call": "/Canvas/Pause:PausePanel", "method": "PausePanelActive", "arg": false})",
                      {"timeScale", "mixer:SFXVolume", "mixer:SFXUIVolume", "mixer:MusicVolume",
                       "/Canvas/Pause/LeftWall:localPosition"},
                      R"({"SFXSettings": 1, "MusicSettings": -1, "FirstSoundSettings": 3})");
    ASSERT_FALSE(frames.empty());
    bool paused = false, resumed = false;
    for (const json& f : frames) {
        const json& v = f["values"];
        double t = Real(f);
        // Ends a little before the pause at 0.5, so the frames around the event itself are not
        // held to the values from before it.
        if (t < 0.49) {
            EXPECT_EQ(v["mixer:MusicVolume"], -80) << "the settings page set the music off; t " << t;
            EXPECT_EQ(v["mixer:SFXVolume"], 0);
        } else if (f["timeScale"] == 0) {
            paused = true;
            // A time scale of 0 after the resumed phase has begun would be a second pause.
            EXPECT_FALSE(resumed) << "paused once";
            EXPECT_EQ(v["mixer:SFXVolume"], -80);
            EXPECT_EQ(v["mixer:SFXUIVolume"], 0);
            EXPECT_EQ(v["mixer:MusicVolume"], -80);
            // The resume is called at 1.5, yet time may still stand still here: the wall has to
            // travel back first. In such frames it is still further in than -700, on its way out
            // to -741, so it must move on real time and not on scaled time.
            if (t > 1.55) {
                EXPECT_GT(v["/Canvas/Pause/LeftWall:localPosition"][0].get<double>(), -700) << t;
            }
        } else if (paused) {
            resumed = true;
            EXPECT_GT(t, 1.5);
            EXPECT_EQ(v["mixer:SFXVolume"], 0);
            EXPECT_EQ(v["mixer:SFXUIVolume"], 0);
            EXPECT_EQ(v["mixer:MusicVolume"], -80);
            // Time starts again only once the wall is nearly home. The limit is -700 and not -741
            // because the last stretch may still be under way in the first running frames.
            EXPECT_LE(v["/Canvas/Pause/LeftWall:localPosition"][0].get<double>(), -700) << t;
        }
    }
    // The checks in the loop apply only to phases that occur, so without these two a run that
    // never paused would pass.
    EXPECT_TRUE(paused);
    EXPECT_TRUE(resumed);
    // With the run's 4 seconds over, the wall must be exactly at the place the scene gave it.
    EXPECT_EQ(frames.back()["values"]["/Canvas/Pause/LeftWall:localPosition"][0], -741);
}

// A failed level, then the heart button: with "ready" the advert is watched and one heart comes
// back; with "skip" it is closed early and the failed menu stays; with "none" the button does nothing.
TEST_F(MenusRun, TheHeartButtonFollowsTheScriptedAdverts) {
    // The "ready" row expects exit status 1, and its trace is judged all the same. The hearts
    // column also decides where the character should end up.
    struct Case {
        const char* adverts;
        int hearts;
        bool menuOpen;
        int status;  // the revive asks for touch controls and a camera rig, which this scene lacks
    } cases[] = {{"ready", 1, false, 1}, {"skip", 0, true, 0}, {"none", 0, true, 0}};
    for (const Case& c : cases) {
        // Adds the advert mode to every failure message, including those raised inside Run.
        SCOPED_TRACE(c.adverts);
        // The hearts are set to 0 and the level is failed at 0.5, with the set listed first. The
        // button follows at 1.0, which leaves one second of the run for the advert and what it
        // brings about.
        auto frames = Run(2,
                          R"({"at": 0.5, "set": "oyunKontrol.toplananKalp", "value": 0},
                             {"at": 0.5, "call": "oyunKontrol", "method": "yenidenbaslat"},
                             {"at": 1.0, "call": "DigerKodlar", "method": "addHeart"})",
                          {"oyunKontrol.toplananKalp", "GameUI.levelFailerMenu:active", "tag:Player:position"}, "{}",
                          c.adverts, 2, c.status);
        ASSERT_FALSE(frames.empty());
        const json& last = frames.back()["values"];
        EXPECT_EQ(last["oyunKontrol.toplananKalp"], c.hearts);
        EXPECT_EQ(last["GameUI.levelFailerMenu:active"], c.menuOpen);
        // The scene places the player at x 9 and the level's spawn point at x 2. One heart
        // therefore goes with x 2, and no heart with x 9, where the character has stayed since the
        // start.
        EXPECT_EQ(last["tag:Player:position"][0], c.hearts == 1 ? 2 : 9)
            << "back at the anchor only after a watched advert";
    }
}

// Calls the menu's method directly with level 18 and expects scene index 3, the second set.
// "SelectedLevel" is not among the settings given, so the value traced at the end must come from
// this call.
TEST_F(MenusRun, ALevelButtonStartsTheSecondSetAfterOneAndAHalfSeconds) {
    auto frames = Run(1, R"({"at": 0.5, "call": "MenuManager", "method": "SelectLevel", "arg": 18})",
                      {"settings:SelectedLevel", "settings:SelectedChar", "MenuManager.SC"},
                      R"({"SelectedChar": 1, "OpenedLevel": 18})");
    ASSERT_FALSE(frames.empty());
    // Keeps the time of the first frame in scene 3. If that scene never loads, -1 remains and
    // fails the check against 2.0.
    double loadedAt = -1;
    for (const json& f : frames)
        if (loadedAt < 0 && f["scene"] == 3) loadedAt = Real(f);
    // The call at 0.5 plus a wait of 1.5 seconds gives 2.0.
    EXPECT_NEAR(loadedAt, 2.0, 0.05);
    // The stored character must already be chosen in the first traced frame, before any event has
    // happened.
    EXPECT_EQ(frames.front()["values"]["MenuManager.SC"], 1);
    // By the last frame the second set has replaced the menu, so this also shows that the stored
    // level outlives the change of scene.
    EXPECT_EQ(frames.back()["values"]["settings:SelectedLevel"], 18);
}

}  // namespace
}  // namespace kw::apptest
