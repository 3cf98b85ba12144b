// Desktop play of the project's content in headless runs of the keyway command: the keyboard and a
// gamepad pause and resume a level, work the pause panel, its settings page, the end-of-level
// menus and the main menu (arrows, Tab, Enter, Space, the d-pad, A, B), with a focus frame around
// the selected button; Space still jumps in play; and a finger on the look zone turns the camera in
// the very frame it moves.
#include <gtest/gtest.h>

#include "game/GameTypes.h"
#include "tests/content/LevelSandbox.h"

namespace kw::apptest {
namespace {

using nlohmann::json;

constexpr vec2 kLookPress{1400, 600};  // the look zone, clear of the buttons
constexpr const char* kResumeFocus = "/HUD/PausePanel/PauseMenu/Resume/Focus:active";
constexpr const char* kSettingsFocus = "/HUD/PausePanel/PauseMenu/Settings/Focus:active";

TEST(DesktopPlay, EscapeAndStartPauseAndResumeAndEnterPressesTheFocusedResume) {
    RegisterGameTypes();
    LevelSandbox box;
    Timeline timeline;
    timeline
        .Press(2.0, "Escape")  // before play starts: nothing to pause
        .Press(4.0, "Escape")
        .Press(4.6, "Return")  // the pause opened by a key shows the focus on its first button
        .Press(5.8, "Gamepad Start")
        .Press(6.4, "Escape");
    Play p = box.Run(7.5, timeline, {"timeScale", "PausePanel.pausePanelOpen", kResumeFocus});
    EXPECT_TRUE(p.Errors().empty()) << p.result.log;

    EXPECT_EQ(p.ValueAt(2.1, "PausePanel.pausePanelOpen"), false);
    EXPECT_EQ(p.ValueAt(2.1, "timeScale"), 1);
    EXPECT_EQ(p.ValueAt(4.1, "PausePanel.pausePanelOpen"), true);
    EXPECT_EQ(p.ValueAt(4.1, "timeScale"), 0);
    EXPECT_EQ(p.ValueAt(4.5, kResumeFocus), true) << "a visible frame around the focused button";
    EXPECT_EQ(p.ValueAt(4.7, "PausePanel.pausePanelOpen"), false) << "Enter pressed Resume";
    EXPECT_EQ(p.ValueAt(5.6, "timeScale"), 1);
    EXPECT_EQ(p.ValueAt(5.6, kResumeFocus), false) << "no focus frame in play";
    EXPECT_EQ(p.ValueAt(5.9, "PausePanel.pausePanelOpen"), true);
    EXPECT_EQ(p.ValueAt(6.5, "PausePanel.pausePanelOpen"), false) << "Escape closes the panel as Resume does";
    EXPECT_EQ(p.ValueAt(7.4, "timeScale"), 1);
}

// Space jumps in play; on the pause panel the arrows move the focus, Space presses the focused
// button, B steps back from the settings page and then closes the panel, and no jump is left over.
TEST(DesktopPlay, TheKeysWorkThePausePanelAndSpaceStillJumpsInPlay) {
    RegisterGameTypes();
    LevelSandbox box;
    Timeline timeline;
    timeline.Press(4.0, "Escape")
        .Press(4.5, "DownArrow")  // Resume -> Settings
        .Press(4.8, "Space")      // the settings page
        .Press(6.0, "Gamepad B")  // back to the pause menu
        .Press(6.6, "Gamepad B")  // the panel closes
        .Press(8.5, "Space");     // play again: a jump
    Play p = box.Run(9.0, timeline,
                     {"timeScale", "PausePanel.pausePanelOpen", "PausePanel.openSettingsPanel", kResumeFocus,
                      kSettingsFocus, "tag:Player:position"});
    EXPECT_TRUE(p.Errors().empty()) << p.result.log;

    EXPECT_EQ(p.ValueAt(4.4, kResumeFocus), true);
    EXPECT_EQ(p.ValueAt(4.6, kSettingsFocus), true) << "the frame moved down to Settings";
    EXPECT_TRUE(p.ValueAt(4.6, kResumeFocus).is_null());
    EXPECT_EQ(p.ValueAt(4.9, "PausePanel.openSettingsPanel"), true);
    EXPECT_EQ(p.ValueAt(5.9, "PausePanel.pausePanelOpen"), true);
    EXPECT_EQ(p.ValueAt(6.1, "PausePanel.openSettingsPanel"), false);
    EXPECT_EQ(p.ValueAt(6.1, "PausePanel.pausePanelOpen"), true);
    EXPECT_EQ(p.ValueAt(6.7, "PausePanel.pausePanelOpen"), false);
    EXPECT_EQ(p.ValueAt(7.5, "timeScale"), 1);
    const float rest = p.VectorAt(3.9, "tag:Player:position").y;
    EXPECT_NEAR(p.VectorAt(8.4, "tag:Player:position").y, rest, 1e-3) << "the Space on the panel left no jump";
    EXPECT_GT(p.VectorAt(8.8, "tag:Player:position").y, rest + 0.3f) << "Space jumps in play";
    EXPECT_EQ(p.ValueAt(8.8, "PausePanel.pausePanelOpen"), false);
}

// The end-of-level menus with a gamepad: the d-pad reveals the focus and moves it, A presses.
TEST(DesktopPlay, AGamepadWorksTheEndOfLevelMenus) {
    RegisterGameTypes();
    LevelSandbox box;
    Timeline timeline;
    timeline
        .Place(4.0, "tag:Player", {0, 0, 12})  // the goal: the level-complete menu at 5.5 s
        .Press(5.8, "Gamepad A")               // reveals the focus on Next
        .Press(6.1, "Gamepad A");              // presses it
    Play p = box.Run(
        6.5, timeline,
        {"GameUI.levelCompMenu:active", "settings:SelectedLevel", "/HUD/LevelComplete/Panel/Next/Focus:active"});
    EXPECT_TRUE(p.Errors().empty()) << p.result.log;
    EXPECT_EQ(p.ValueAt(5.7, "GameUI.levelCompMenu:active"), true);
    EXPECT_EQ(p.ValueAt(5.7, "/HUD/LevelComplete/Panel/Next/Focus:active"), nullptr) << "no focus before a key";
    EXPECT_EQ(p.ValueAt(5.9, "/HUD/LevelComplete/Panel/Next/Focus:active"), true);
    EXPECT_TRUE(p.ValueAt(5.9, "settings:SelectedLevel").is_null()) << "the first press only shows the focus";
    EXPECT_FALSE(p.ValueAt(6.3, "settings:SelectedLevel").is_null()) << "A pressed Next";

    Timeline failed;
    failed.Set(4.0, "oyunKontrol.toplananKalp", 0)
        .Call(4.0, "ControlSetup", "DisableControls")  // as a fall or a bot does before the menu
        .Call(4.0, "oyunKontrol", "yenidenbaslat")
        .Press(4.6, "Gamepad DpadDown")  // reveals the focus on the heart
        .Press(4.9, "Gamepad DpadDown")  // Restart
        .Press(5.2, "Gamepad A");
    p = box.Run(5.6, failed,
                {"GameUI.levelFailerMenu:active", "tag:Player:position", "/HUD/LevelFailed/Panel/Restart/Focus:active"},
                "{}", "ready");  // an advert ready: the heart button is on
    EXPECT_TRUE(p.Errors().empty()) << p.result.log;
    EXPECT_EQ(p.ValueAt(4.5, "GameUI.levelFailerMenu:active"), true);
    EXPECT_EQ(p.ValueAt(5.0, "/HUD/LevelFailed/Panel/Restart/Focus:active"), true);
    EXPECT_FALSE(p.ValueAt(5.1, "tag:Player:position").is_null());
    EXPECT_TRUE(p.ValueAt(5.4, "tag:Player:position").is_null()) << "Restart started the scene afresh";
}

// The main menu with the keyboard: the character arrows, the page button, a level button; and
// the back key on the level page.
TEST(DesktopPlay, TheKeyboardWorksTheMainMenu) {
    RegisterGameTypes();
    LevelSandbox box;
    Timeline timeline;
    timeline
        .Press(1.0, "RightArrow")  // reveals the focus on the first button, the previous character
        .Press(1.3, "RightArrow")  // the next character
        .Press(1.6, "Return")
        .Press(1.8, "LeftArrow")
        .Press(2.0, "DownArrow")  // Play, below the previous character
        .Press(2.3, "Space")      // to the level page; the focus goes to its first open level
        .Press(3.6, "RightArrow")
        .Press(3.9, "Return");
    Play p =
        box.Run(4.2, timeline,
                {"MenuManager.SC", "MenuManager.currentMenu", "settings:SelectedLevel",
                 "/MenuCanvas/CharacterPage/NextChar/Focus:active", "/MenuCanvas/LevelPage/Levels/Level1/Focus:active"},
                R"({"OpenedLevel": 3})", "none", 1);
    EXPECT_TRUE(p.Errors().empty()) << p.result.log;
    EXPECT_EQ(p.ValueAt(1.4, "/MenuCanvas/CharacterPage/NextChar/Focus:active"), true);
    EXPECT_EQ(p.ValueAt(1.5, "MenuManager.SC"), 0);
    EXPECT_EQ(p.ValueAt(1.7, "MenuManager.SC"), 1);
    EXPECT_EQ(p.ValueAt(2.2, "MenuManager.currentMenu"), 0);
    EXPECT_EQ(p.ValueAt(2.4, "MenuManager.currentMenu"), 1);
    EXPECT_EQ(p.ValueAt(3.7, "/MenuCanvas/LevelPage/Levels/Level1/Focus:active"), true);
    EXPECT_EQ(p.ValueAt(4.0, "settings:SelectedLevel"), 1);

    Timeline back;
    back.Press(1.0, "Return")  // reveals the focus
        .Press(1.3, "Tab")
        .Press(1.5, "Tab")  // previous character -> next character -> Play
        .Press(1.7, "Return")
        .Press(3.0, "Gamepad B")  // back on the first page, the focus on its first button again
        .Press(4.3, "DownArrow")
        .Press(4.5, "Return")
        .Press(5.8, "Backspace");
    p = box.Run(6.0, back, {"MenuManager.currentMenu"}, R"({"OpenedLevel": 3})", "none", 1);
    EXPECT_TRUE(p.Errors().empty()) << p.result.log;
    EXPECT_EQ(p.ValueAt(1.8, "MenuManager.currentMenu"), 1);
    EXPECT_EQ(p.ValueAt(3.1, "MenuManager.currentMenu"), 0) << "B slides back";
    EXPECT_EQ(p.ValueAt(4.6, "MenuManager.currentMenu"), 1) << "Play again, from the previous character";
    EXPECT_EQ(p.ValueAt(5.9, "MenuManager.currentMenu"), 0) << "Backspace slides back too";
}

// The look zone's output of a frame reaches the camera target in that frame, also after the
// controls were hidden and shown again (the zone enabled after the controller).
TEST(DesktopPlay, AFingerOnTheLookZoneTurnsTheCameraInTheFrameItMoves) {
    RegisterGameTypes();
    LevelSandbox box;
    Timeline timeline;
    timeline.Call(4.0, "ControlSetup", "DisableControls").Call(4.2, "ControlSetup", "ActiveControls");
    timeline.Drag(1, kLookPress, {30, 0}, {5.25, 5.35, 5.45}, 5.2);
    Play p = box.Run(5.8, timeline, {"UIVirtualTouchZoneLook.currentPointerPosition", "CameraTarget:rotation"});
    EXPECT_TRUE(p.Errors().empty()) << p.result.log;
    int moves = 0;
    for (size_t i = p.At(5.22); i < p.At(5.5); ++i) {
        const json& before = p.Value(i - 1, "UIVirtualTouchZoneLook.currentPointerPosition");
        const json& now = p.Value(i, "UIVirtualTouchZoneLook.currentPointerPosition");
        if (before == now) continue;
        ++moves;
        const float yawBefore = p.Value(i - 1, "CameraTarget:rotation")[1].get<float>();
        const float yawNow = p.Value(i, "CameraTarget:rotation")[1].get<float>();
        const float yawAfter = p.Value(i + 1, "CameraTarget:rotation")[1].get<float>();
        EXPECT_NEAR(yawNow - yawBefore, 30 * 5 / 60.0, 1e-3) << "frame " << p.frames[i]["frame"];
        EXPECT_NEAR(yawAfter, yawNow, 1e-4) << "nothing is left for the next frame";
    }
    EXPECT_EQ(moves, 3);
}

}  // namespace
}  // namespace kw::apptest
