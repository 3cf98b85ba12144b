// The in-level screens and the touch controls as the level scenes use them: the HUD canvas
// (templates/ui/hud.json) that a level scene places, and the touch-controls canvas
// (templates/ui/controls.json) that every playable character carries, its relay pointed at that
// character's own input state. The templates build without an error; every copy of a character
// feeds its own input state; and headless runs of scenes/hud-test.json, where the level manager
// creates the character from its template, show fingers on the controls walking the character and
// turning its camera, and taps on the HUD pausing, resuming, switching the sounds, setting the
// look sensitivity and working both end-of-level menus. Every tap is a real touch at the place
// the templates' layout puts the button on the headless 1920x1080 screen (canvas scale 1).
#include <gtest/gtest.h>

#include <set>

#include "app/EngineModules.h"
#include "engine/scene/Builder.h"
#include "engine/scene/Content.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateAsset.h"
#include "game/GameTypes.h"
#include "game/character/GroundworkInputs.h"
#include "game/character/UICanvasControllerInput.h"
#include "game/controls/ControlSetup.h"
#include "tests/content/HeadlessPlay.h"
#include "tests/content/LevelSandbox.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace kw::apptest {
namespace {

using nlohmann::json;

const char* const kCharacters[] = {"knight", "fox", "robot"};

// ---------------------------------------------------------------- screen points

// The controls (templates/ui/controls.json).
constexpr float kRestHeight = 0.08f;      // a character's capsule rests at its skin width above the floor
constexpr vec2 kJoystickPress{400, 350};  // the left half, beside the base's rest spot (330, 300)
constexpr vec2 kLookPress{1400, 600};     // the right half, clear of the buttons
// The HUD (templates/ui/hud.json); the panels and menus are centred on the screen.
constexpr vec2 kPauseButton{1809, 969};  // (-111, -111) from the top right corner
constexpr vec2 kResume{960, 710};        // the pause menu's buttons: 170, 20 and -280 from the centre
constexpr vec2 kSettings{960, 560};
constexpr vec2 kPauseMainMenu{960, 260};
constexpr vec2 kEffectsSwitch{1240, 730};  // the settings page's switches: (280, 190) and (280, 50)
constexpr vec2 kMusicSwitch{1240, 590};
constexpr vec2 kSensitivityButton{960, 420};
// The sensitivity slider: 680 units wide at (0, 10), values 1 to 10.
vec2 SliderAt(int value) { return {960 - 340 + 680 * float(value - 1) / 9, 550}; }
constexpr vec2 kHeartButton{960, 610};  // the end menus' buttons: 70, -90 and -240 from the centre
constexpr vec2 kNextLevel{960, 600};
constexpr vec2 kTryAgain{960, 450};

// The level manager shows the character and its controls this long after the scene starts
// (0.5 s to the gameplay camera, 3 s more), with the time scale at 1 from the start.
constexpr double kPlayStarts = 3.5;

// ---------------------------------------------------------------- templates

// Builds one copy of a template unwoken, as the content check does; the errors found.
ContentErrors BuildOnce(Content& content, World& world, const std::string& path) {
    ContentErrors errors;
    auto t = content.LoadTemplate(path, errors);
    if (!t) return errors;
    Builder builder(world, content, world.activeScene(), errors);
    Object& root = builder.Place(t->document(), t->root(), nullptr);
    builder.ReadFields();
    world.Discard(root);
    return errors;
}

TEST(HudControls, TheTemplatesAndTheTestSceneLoadWithoutAnError) {
    RegisterEngineTypes();
    RegisterGameTypes();
    Content content{ProjectContent()};
    World world;
    std::vector<std::string> paths{"templates/ui/hud.json", "templates/ui/controls.json"};
    for (const char* c : kCharacters) paths.push_back(std::string("templates/characters/") + c + ".json");
    for (const std::string& path : paths) {
        ContentErrors errors = BuildOnce(content, world, path);
        EXPECT_TRUE(errors.empty()) << path << "\n" << Describe(errors);
    }
    ContentErrors errors;
    int scene = PlaceScene(world, content, "scenes/hud-test.json", 2, errors);
    EXPECT_GE(scene, 0);
    EXPECT_TRUE(errors.empty()) << Describe(errors);
}

// Two copies of one character: each relay, now at the scene root with its canvas, feeds the input
// state of the copy that carried it and no other.
class CharacterControls : public ::testing::TestWithParam<const char*> {};

TEST_P(CharacterControls, EachCopyOfTheCharacterFeedsItsOwnInputState) {
    RegisterEngineTypes();
    RegisterGameTypes();
    test::PhysicsScene s;
    Content content{ProjectContent()};
    ContentErrors errors;
    auto t = content.LoadTemplate(std::string("templates/characters/") + GetParam() + ".json", errors);
    ASSERT_TRUE(t) << Describe(errors);
    Object* first = s.world.Instantiate(Template(t), vec3(0, 0, 0), kIdentity);
    Object* second = s.world.Instantiate(Template(t), vec3(5, 0, 0), kIdentity);
    ASSERT_TRUE(first && second);
    GroundworkInputs* firstInputs = first->GetComponent<GroundworkInputs>();
    GroundworkInputs* secondInputs = second->GetComponent<GroundworkInputs>();
    ASSERT_TRUE(firstInputs && secondInputs);

    std::vector<UICanvasControllerInput*> relays;
    s.world.FindAll(relays);
    ASSERT_EQ(relays.size(), 2u);
    std::set<GroundworkInputs*> fed;
    for (UICanvasControllerInput* relay : relays) {
        EXPECT_EQ(relay->transform().parent(), nullptr) << "the controls canvas moves to the scene root";
        EXPECT_NE(relay->GetComponent<ControlSetup>(), nullptr);
        fed.insert(relay->inputs.Get());
    }
    EXPECT_EQ(fed, (std::set<GroundworkInputs*>{firstInputs, secondInputs}));

    UICanvasControllerInput* relayOfSecond = relays[0]->inputs.Get() == secondInputs ? relays[0] : relays[1];
    relayOfSecond->VirtualMoveInput(vec2(0, 1));
    relayOfSecond->VirtualJumpInput(true);
    EXPECT_EQ(secondInputs->move, vec2(0, 1));
    EXPECT_TRUE(secondInputs->jump);
    EXPECT_EQ(firstInputs->move, vec2(0, 0));
    EXPECT_FALSE(firstInputs->jump);
}

INSTANTIATE_TEST_SUITE_P(Characters, CharacterControls, ::testing::ValuesIn(kCharacters));

// ---------------------------------------------------------------- fingers on the controls

// Each character as the level manager creates it ("SelectedChar" 0 to 2): a finger on the joystick
// walks it forward, away from the camera; a drag on the look zone turns its camera target by the
// finger's travel times the sensitivity (5 on a fresh install) times the frame time.
class FingersOnTheControls : public ::testing::TestWithParam<int> {};

TEST_P(FingersOnTheControls, WalkTheCharacterAndTurnItsCamera) {
    RegisterGameTypes();
    LevelSandbox box;
    Timeline timeline;
    timeline.Drag(0, kJoystickPress, {0, 60}, {1.1, 1.2}, 1.0);  // before the controls are shown
    timeline.Drag(0, kJoystickPress, {0, 60}, {4.1, 4.2}, 4.0);  // held until 4.3 s
    timeline.Drag(1, kLookPress, {30, 0}, {5.25, 5.3, 5.35}, 5.2);
    Play p = box.Run(6, timeline,
                     {"tag:Player:position", "GroundworkInputs.move", "CameraTarget:rotation",
                      "ControlSetup.MoveObject:active", "ControlSetup.LookObject:active", "GameManager.activeChar"},
                     R"({"SelectedChar": )" + std::to_string(GetParam()) + "}");
    EXPECT_TRUE(p.Errors().empty()) << p.result.log;
    const char* const names[] = {"/Knight", "/Fox", "/Robot"};
    EXPECT_EQ(p.ValueAt(4.0, "GameManager.activeChar"), names[GetParam()]);

    EXPECT_EQ(p.ValueAt(1.15, "ControlSetup.MoveObject:active"), false) << "hidden until play starts";
    EXPECT_EQ(p.ValueAt(1.15, "ControlSetup.LookObject:active"), false);
    EXPECT_EQ(p.ValueAt(kPlayStarts + 0.1, "ControlSetup.MoveObject:active"), true);
    EXPECT_EQ(p.ValueAt(kPlayStarts + 0.1, "ControlSetup.LookObject:active"), true);

    EXPECT_LT(glm::distance(p.VectorAt(4.0, "tag:Player:position"), vec3(0, kRestHeight, 0)), 5e-3f)
        << "standing at the spawn";
    EXPECT_EQ(p.ValueAt(4.25, "GroundworkInputs.move"), json::array({0, 1}))
        << "120 units up on a 300-unit base is full";
    vec3 walked = p.VectorAt(4.5, "tag:Player:position");
    EXPECT_GT(walked.z, 0.3f) << "forward is away from the camera, which looks along +z";
    EXPECT_NEAR(walked.x, 0, 1e-3);
    EXPECT_EQ(p.ValueAt(4.5, "GroundworkInputs.move"), json::array({0, 0})) << "released";
    EXPECT_EQ(p.VectorAt(5.15, "tag:Player:position"), p.VectorAt(5.9, "tag:Player:position"))
        << "stopped before the look drag";

    vec3 before = p.VectorAt(5.15, "CameraTarget:rotation");
    vec3 after = p.VectorAt(5.9, "CameraTarget:rotation");
    EXPECT_NEAR(before.y, 0, 1e-3);
    EXPECT_NEAR(after.y, 3 * 30 * 5 / 60.0, 1e-3) << "three moves of 30 units at sensitivity 5, one frame each";
    EXPECT_NEAR(after.x, before.x, 1e-3) << "a sideways drag leaves the pitch";
}

INSTANTIATE_TEST_SUITE_P(Characters, FingersOnTheControls, ::testing::Values(0, 1, 2));

// ---------------------------------------------------------------- taps on the HUD

TEST(HudControls, PauseResumeAndTheSettingsPageThroughTheirButtons) {
    RegisterGameTypes();
    LevelSandbox box;
    Timeline timeline;
    timeline.Tap(4.0, kPauseButton)
        .Tap(5.0, kResume)
        .Tap(6.5, kPauseButton)
        .Tap(7.2, kSettings)
        .Tap(8.0, kEffectsSwitch)  // on -> off
        .Tap(8.4, kMusicSwitch)    // on -> off
        .Tap(8.8, kEffectsSwitch)  // off -> on, while paused
        .Tap(9.2, kSensitivityButton)
        .Tap(9.6, SliderAt(8));
    Play p = box.Run(10, timeline,
                     {"timeScale", "mixer:SFXVolume", "mixer:SFXUIVolume", "mixer:MusicVolume", "settings:SFXSettings",
                      "settings:MusicSettings", "settings:LookSensitivity", "ControlSetup.zoneLook.magnitudeMultiplier",
                      "GameUI.sensitivityText.text", "GameUI.sensitivitySettings:active"});
    EXPECT_TRUE(p.Errors().empty()) << p.result.log;
    auto levels = [&](double t) {
        return json::array(
            {p.ValueAt(t, "mixer:SFXVolume"), p.ValueAt(t, "mixer:SFXUIVolume"), p.ValueAt(t, "mixer:MusicVolume")});
    };

    // A fresh install: the settings page turned both switches on.
    EXPECT_EQ(p.ValueAt(3.9, "settings:SFXSettings"), 1);
    EXPECT_EQ(p.ValueAt(3.9, "settings:MusicSettings"), 1);
    EXPECT_EQ(levels(3.9), json::array({0, 0, 0}));

    EXPECT_EQ(p.ValueAt(4.1, "timeScale"), 0);
    EXPECT_EQ(levels(4.1), json::array({-80, 0, -15})) << "paused: effects silent, interface on, music 15 dB down";
    EXPECT_EQ(p.ValueAt(5.0, "timeScale"), 0);
    EXPECT_EQ(p.ValueAt(5.6, "timeScale"), 1) << "resumed once the walls slid out";
    EXPECT_EQ(levels(5.6), json::array({0, 0, 0}));

    EXPECT_EQ(p.ValueAt(6.6, "timeScale"), 0);
    EXPECT_EQ(p.ValueAt(8.1, "settings:SFXSettings"), -1);
    EXPECT_EQ(levels(8.1), json::array({-80, -80, -15}));
    EXPECT_EQ(p.ValueAt(8.5, "settings:MusicSettings"), -1);
    EXPECT_EQ(levels(8.5), json::array({-80, -80, -80}));
    EXPECT_EQ(p.ValueAt(8.9, "settings:SFXSettings"), 1);
    EXPECT_EQ(levels(8.9), json::array({-80, 0, -80})) << "the effects come back with the resume, not before";

    EXPECT_EQ(p.ValueAt(9.1, "GameUI.sensitivitySettings:active"), false);
    EXPECT_EQ(p.ValueAt(9.3, "GameUI.sensitivitySettings:active"), true);
    EXPECT_EQ(p.ValueAt(9.3, "GameUI.sensitivityText.text"), "5");
    EXPECT_EQ(p.ValueAt(9.7, "settings:LookSensitivity"), 8);
    EXPECT_EQ(p.ValueAt(9.7, "ControlSetup.zoneLook.magnitudeMultiplier"), 8);
    EXPECT_EQ(p.ValueAt(9.7, "GameUI.sensitivityText.text"), "8");
}

// The counters and the HUD objects of play; the level-failed menu's heart (a watched advert) and
// its try-again button (the level starts afresh).
TEST(HudControls, CountersAndTheLevelFailedMenu) {
    RegisterGameTypes();
    LevelSandbox box;
    Timeline timeline;
    timeline
        .Place(3.8, "tag:Player", {4, 0, 3})  // the scene's first key
        .Set(4.0, "oyunKontrol.toplananKalp", 0)
        .Call(4.0, "oyunKontrol", "yenidenbaslat")
        .Tap(4.6, kHeartButton)
        .Set(5.5, "oyunKontrol.toplananKalp", 0)
        .Call(5.5, "oyunKontrol", "yenidenbaslat")
        .Tap(6.2, kTryAgain);
    Play p = box.Run(
        10.5, timeline,
        {"GameUI.hearttext.text", "GameUI.anahtarText.text", "/HUD/Stats:active", "/HUD/PauseButton:active",
         "/HUD/MiniMap:active", "GameUI.levelFailerMenu:active", "tag:Player:position", "oyunKontrol.toplananKalp"},
        "{}", "ready");

    for (const char* item : {"/HUD/Stats:active", "/HUD/PauseButton:active", "/HUD/MiniMap:active"}) {
        EXPECT_EQ(p.ValueAt(1.0, item), false) << item << " is hidden outside play";
        EXPECT_EQ(p.ValueAt(kPlayStarts + 0.1, item), true) << item;
    }
    EXPECT_EQ(p.ValueAt(kPlayStarts + 0.1, "GameUI.hearttext.text"), "3");
    EXPECT_EQ(p.ValueAt(kPlayStarts + 0.1, "GameUI.anahtarText.text"), "0/2");
    EXPECT_EQ(p.ValueAt(3.9, "GameUI.anahtarText.text"), "1/2");

    EXPECT_EQ(p.ValueAt(4.5, "GameUI.levelFailerMenu:active"), true);
    EXPECT_EQ(p.ValueAt(4.8, "GameUI.levelFailerMenu:active"), false) << "the watched advert closed it";
    EXPECT_EQ(p.ValueAt(4.8, "GameUI.hearttext.text"), "1");
    EXPECT_LT(glm::distance(p.VectorAt(4.8, "tag:Player:position"), vec3(0, kRestHeight, 0)), 5e-3f)
        << "back at the respawn anchor";

    EXPECT_EQ(p.ValueAt(6.1, "GameUI.levelFailerMenu:active"), true);
    EXPECT_TRUE(p.ValueAt(6.4, "tag:Player:position").is_null())
        << "the scene started afresh: the new character is not shown yet";
    EXPECT_EQ(p.ValueAt(6.4, "GameUI.levelFailerMenu:active"), false);
    EXPECT_EQ(p.ValueAt(10.4, "oyunKontrol.toplananKalp"), 3);
    EXPECT_EQ(p.ValueAt(10.4, "GameUI.anahtarText.text"), "0/2");
}

// The goal opens the level-complete menu; its next button stores the next level and starts the
// scene again; the pause menu's main-menu button loads the main menu.
TEST(HudControls, TheLevelCompleteMenuAndThePauseMenusWayOut) {
    RegisterGameTypes();
    LevelSandbox box;
    Timeline timeline;
    timeline
        .Place(4.0, "tag:Player", {0, 0, 12})  // the goal
        .Tap(6.2, kNextLevel)
        .Tap(10.5, kPauseButton)
        .Tap(11.2, kPauseMainMenu);
    Play p = box.Run(11.6, timeline,
                     {"GameUI.levelCompMenu:active", "settings:SelectedLevel", "settings:OpenedLevel",
                      "tag:Player:position", "timeScale", "scene"});
    EXPECT_EQ(p.ValueAt(5.4, "GameUI.levelCompMenu:active"), false) << "1.5 s after the goal";
    EXPECT_EQ(p.ValueAt(5.6, "GameUI.levelCompMenu:active"), true);
    EXPECT_EQ(p.ValueAt(5.6, "settings:OpenedLevel"), 1);
    EXPECT_TRUE(p.ValueAt(6.1, "settings:SelectedLevel").is_null());
    EXPECT_EQ(p.ValueAt(6.4, "settings:SelectedLevel"), 1);
    EXPECT_TRUE(p.ValueAt(6.4, "tag:Player:position").is_null()) << "the scene started again";
    EXPECT_FALSE(p.ValueAt(10.4, "tag:Player:position").is_null());
    EXPECT_EQ(p.ValueAt(11.1, "timeScale"), 0);
    EXPECT_EQ(p.ValueAt(11.1, "scene"), 2);
    EXPECT_EQ(p.ValueAt(11.5, "scene"), 1) << "the main menu";
}

}  // namespace
}  // namespace kw::apptest
