// The in-level screen hub: registration and hidden HUD at creation, the pause and the resume with
// the mixer levels that each state of the two sound switches gives, the pause panel's walls that
// resume the game on the way out, the settings page slide, the look-sensitivity page, and the
// main-menu and restart buttons with their interstitial advert.
#include "game/common/GameUI.h"

#include <optional>

#include "engine/audio/AudioSource.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "game/common/GameManager.h"
#include "game/common/SavedKeys.h"
#include "game/controls/ControlSetup.h"
#include "game/controls/UIVirtualTouchZoneLook.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/PausePanel.h"
#include "game/flow/SoundLevels.h"
#include "tests/flow/MenusTestSupport.h"

namespace kw::flowtest {
namespace {

using SoundLevels::MusicVolume;
using SoundLevels::SFXUIVolume;
using SoundLevels::SFXVolume;

// Fixture for the level screen hub. Its constructor enters scene 2 with a GameManager, and each
// test then calls MakeHud to build the canvas, mostly followed by one frame before driving the
// hub. The tests read results back from the mixer, the time scale, the stored settings and the
// positions of the panel's parts.
class GameUITest : public MenusWorld {
protected:
    GameUITest() {
        // The loader registration is static and outlives a test. Left set, it would send the scene
        // changes of the tests that expect a direct load through the loader, so it is cleared here
        // and again in the destructor.
        LevelLoader::loader = nullptr;
        EnterScene(2);
        // The manager is built on an inactive object so that sfxGroup is already set when
        // activation wakes it.
        Object& m = Dormant("GameManager");
        m.AddComponent<GameManager>().sfxGroup = SfxGroup();
        m.SetActive(true);
    }
    ~GameUITest() override { LevelLoader::loader = nullptr; }

    // The level canvas: two HUD objects, the pause panel at rest (walls out, menu shrunk, page up,
    // background hidden) and the sensitivity page.
    GameUI& MakeHud() {
        // The canvas stays inactive until all references below are set. Activating it earlier
        // would wake GameUI with an empty ClosedObjs list and no panel to find.
        Object& canvas = Dormant("Canvas");
        GameUI& ui = canvas.AddComponent<GameUI>();
        // Both objects are created active, so finding them inactive later shows that GameUI hid
        // them.
        ui.ClosedObjs = {&world.CreateObject("Hearts", &canvas.transform()),
                         &world.CreateObject("Keys", &canvas.transform())};

        Object& pause = world.CreateObject("Pause", &canvas.transform());
        PausePanel& panel = pause.AddComponent<PausePanel>();
        Object& menu = world.CreateObject("PauseMenu", &pause.transform());
        menu.transform().SetLocalScale(vec3{0, 0, 0});
        panel.pauseMenu = menu.transform();
        Object& page = world.CreateObject("Settings", &pause.transform());
        page.transform().SetLocalPosition(vec3{0, PausePanel::kPageOffset, 0});
        panel.settingsPanel = page.transform();
        // The walls rest at mirrored positions either side of 0 and meet at x 0 when the panel is
        // open.
        panel.leftWall = Wall(pause, "LeftWall", -PausePanel::kWallRest);
        panel.rightWall = Wall(pause, "RightWall", PausePanel::kWallRest);
        panel.wallOpenSound = Sound("OpenSound", &pause.transform());
        panel.wallCloseSound = Sound("CloseSound", &pause.transform());
        Object& bg = world.CreateObject("Background", &pause.transform());
        Image& image = bg.AddComponent<Image>();
        // An alpha of 0.6 and three different colour values let the pause test see that the alpha
        // moves to 1 while red keeps its 0.1.
        image.color = Color{0.1f, 0.2f, 0.3f, 0.6f};
        bg.SetActive(false);
        panel.bgImage = image;

        Slider& slider = world.CreateObject("Slider", &canvas.transform()).AddComponent<Slider>();
        // The range covers the default sensitivity of 5 and every value that the sensitivity test
        // sets.
        slider.SetMinValue(1);
        slider.SetMaxValue(10);
        ui.lookSensitivitySlider = slider;
        ui.sensitivityText = world.CreateObject("Value", &canvas.transform()).AddComponent<Text>();
        Object& sensitivityPage = world.CreateObject("SensitivityPage", &canvas.transform());
        sensitivityPage.SetActive(false);
        ui.sensitivitySettings = sensitivityPage;
        canvas.SetActive(true);
        return ui;
    }

    RectTransform& Wall(Object& parent, const char* name, float x) {
        RectTransform& r = world.CreateObject(name, &parent.transform()).AddComponent<RectTransform>();
        r.SetAnchoredPosition(vec2{x, 0});
        return r;
    }

    // With nullopt nothing is written, so the key stays absent rather than holding a default.
    void SetSwitch(const char* key, std::optional<int> value) {
        if (value) store.SetInt(key, *value);
    }
    // Puts the three mixer groups at levels of the caller's choice, so that a later write by the
    // pause or the resume would show.
    void SetLevels(float sfx, float ui, float music) {
        Mixer()->SetFloat(SFXVolume, sfx);
        Mixer()->SetFloat(SFXUIVolume, ui);
        Mixer()->SetFloat(MusicVolume, music);
    }
};

// No frame runs here, so registration, hiding the HUD and finding the panel must all be finished
// once the canvas is activated.
TEST_F(GameUITest, RegistersHidesTheHudAndFindsItsPausePanel) {
    GameUI& ui = MakeHud();
    EXPECT_EQ(GameUI::ui.Get(), &ui);
    for (const Ref<Object>& o : ui.ClosedObjs) EXPECT_FALSE(o->activeSelf()) << o->name();
    ASSERT_TRUE(ui.pausePanel);
    EXPECT_EQ(ui.pausePanel->object().name(), "Pause");
}

// The two switches as stored (nullopt: absent) and the levels the pause and the resume set.
struct SwitchCase {
    // Example: {1, -1, 0, -80, 0, -80} has effects on and music off. In the pause the interface
    // plays at 0 and music is at -80; after the resume effects and interface are at 0 and music
    // stays at -80.
    std::optional<int> sfx, music;
    float pausedInterface, pausedMusic;  // the game's effects are always silent in the pause
    float resumedEffects, resumedMusic;  // effects and interface share a level after the resume
};

// GoogleTest uses this operator to print the parameter of a failing case. It must stay in the
// namespace of SwitchCase to be found. {-1, nullopt, ...} prints as "SFXSettings -1, MusicSettings
// absent".
std::ostream& operator<<(std::ostream& out, const SwitchCase& c) {
    auto stored = [](std::optional<int> v) { return v ? std::to_string(*v) : std::string("absent"); };
    return out << "SFXSettings " << stored(c.sfx) << ", MusicSettings " << stored(c.music);
}

// GoogleTest builds a new fixture object for each SwitchCase, so each one starts from the
// constructor's scene and manager.
class GameUIPause : public GameUITest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(GameUIPause, PauseAndResumeSetTheMixerFromTheSwitchesAndTheWallsResumeOnTheWayOut) {
    const SwitchCase& c = GetParam();
    // The switches are stored before the HUD exists, so they are in place for whatever reads them
    // first.
    SetSwitch(SavedKeys::SFXSettings, c.sfx);
    SetSwitch(SavedKeys::MusicSettings, c.music);
    GameUI& ui = MakeHud();
    Frame();
    PausePanel& panel = *ui.pausePanel;

    ui.GamePause();
    EXPECT_TRUE(ui.beforePauseGame);
    EXPECT_EQ(world.time().timeScale(), 0);
    EXPECT_EQ(MixerLevel(SFXVolume), -80);
    EXPECT_EQ(MixerLevel(SFXUIVolume), c.pausedInterface);
    EXPECT_EQ(MixerLevel(MusicVolume), c.pausedMusic);
    EXPECT_TRUE(panel.pausePanelOpen);
    EXPECT_TRUE(panel.gamepause);
    EXPECT_TRUE(panel.wallOpenSound->isPlaying());
    EXPECT_TRUE(panel.bgImage->object().activeSelf());

    // The panel opens on the real clock while game time stands still.
    double pausedAt = ScaledNow();
    // The scaled clock is compared exactly, not within a tolerance: at time scale 0 it must not
    // move at all during these frames.
    Frames(100);
    EXPECT_EQ(ScaledNow(), pausedAt);
    EXPECT_NEAR(panel.leftWall->anchoredPosition().x, 0, 0.01);
    EXPECT_NEAR(panel.rightWall->anchoredPosition().x, 0, 0.01);
    EXPECT_NEAR(panel.pauseMenu->localScale().x, 1, 0.01);
    EXPECT_NEAR(panel.bgImage->color.a, 1, 0.01);
    EXPECT_FLOAT_EQ(panel.bgImage->color.r, 0.1f);

    panel.PausePanelActive(false);
    EXPECT_TRUE(panel.wallCloseSound->isPlaying());
    float before = panel.leftWall->anchoredPosition().x;
    bool resumed = false;
    // Steps one frame at a time to catch the exact frame of the resume. "before" holds the wall
    // position ahead of that frame, so the threshold must lie between it and the position after.
    // The limit of 200 ends the loop if no resume comes, and the assertion after it then fails.
    for (int i = 0; i < 200 && !resumed; ++i) {
        before = panel.leftWall->anchoredPosition().x;
        Frame();
        resumed = world.time().timeScale() != 0;
        if (!resumed) {
            // The mixer must stay silent for as long as time stands still, so sound and time come
            // back in the same frame.
            EXPECT_EQ(MixerLevel(SFXVolume), -80) << "still paused at wall x " << panel.leftWall->anchoredPosition().x;
        }
    }
    ASSERT_TRUE(resumed);
    // The game runs again in the frame the left wall passes -700, before the walls come to rest.
    EXPECT_GT(before, PausePanel::kResumeWallX);
    EXPECT_LE(panel.leftWall->anchoredPosition().x, PausePanel::kResumeWallX);
    // The wall is past the threshold but not yet at rest, so play resumes while the panel is still
    // closing and the background still shows.
    EXPECT_GT(panel.leftWall->anchoredPosition().x, -PausePanel::kWallRest);
    EXPECT_TRUE(panel.bgImage->object().activeSelf());
    EXPECT_EQ(world.time().timeScale(), 1);
    EXPECT_FALSE(panel.gamepause);
    EXPECT_EQ(MixerLevel(SFXVolume), c.resumedEffects);
    EXPECT_EQ(MixerLevel(SFXUIVolume), c.resumedEffects);
    EXPECT_EQ(MixerLevel(MusicVolume), c.resumedMusic);

    // The background is hidden only when the closing has ended, which makes it the signal that the
    // walls must now be exactly at rest.
    ASSERT_TRUE(FramesUntil([&] { return !panel.bgImage->object().activeSelf(); }, 200));
    EXPECT_EQ(panel.leftWall->anchoredPosition(), vec2(-PausePanel::kWallRest, 0));
    EXPECT_EQ(panel.rightWall->anchoredPosition(), vec2(PausePanel::kWallRest, 0));
    EXPECT_TRUE(ui.beforePauseGame) << "never cleared";
}

// A switch is off only at -1, as the settings page reads it: absent or any other value plays.
INSTANTIATE_TEST_SUITE_P(Switches, GameUIPause,
                         ::testing::Values(SwitchCase{1, 1, 0, -15, 0, 0},                        // both on
                                           SwitchCase{-1, -1, -80, -80, -80, -80},                // both off
                                           SwitchCase{std::nullopt, std::nullopt, 0, -15, 0, 0},  // absent plays
                                           SwitchCase{1, -1, 0, -80, 0, -80}, SwitchCase{-1, 1, -80, -15, -80, 0},
                                           SwitchCase{std::nullopt, -1, 0, -80, 0, -80},
                                           SwitchCase{-1, std::nullopt, -80, -15, -80, 0},
                                           SwitchCase{2, 0, 0, -15, 0, 0}));

// The panel is opened directly instead of through GamePause, so its closing has no pause to undo,
// although the walls pass the same threshold.
TEST_F(GameUITest, ClosingAPanelOpenedWithoutPauseLeavesTimeAndMixerAlone) {
    store.SetInt(SavedKeys::SFXSettings, 1);
    store.SetInt(SavedKeys::MusicSettings, 1);
    GameUI& ui = MakeHud();
    Frame();
    world.time().SetTimeScale(0.5f);  // so that a resume, which sets 1, would show
    // These levels match neither the 0 and -15 nor the -80 that pause and resume set. They are
    // written after the first frame, so start-up cannot replace them.
    SetLevels(-7, -8, -9);
    PausePanel& panel = *ui.pausePanel;
    panel.PausePanelActive(true);
    Frames(50);
    panel.PausePanelActive(false);
    ASSERT_TRUE(FramesUntil([&] { return !panel.bgImage->object().activeSelf(); }, 300));
    EXPECT_EQ(world.time().timeScale(), 0.5f);
    EXPECT_EQ(MixerLevel(SFXVolume), -7);
    EXPECT_EQ(MixerLevel(SFXUIVolume), -8);
    EXPECT_EQ(MixerLevel(MusicVolume), -9);
    EXPECT_FALSE(ui.beforePauseGame);
}

TEST_F(GameUITest, TheSettingsPageSlidesOnTheRealClock) {
    GameUI& ui = MakeHud();
    Frame();
    // With game time at 0, a slide driven by the scaled clock would not move at all.
    world.time().SetTimeScale(0);
    PausePanel& panel = *ui.pausePanel;
    panel.SettingsMenu(true);
    EXPECT_TRUE(panel.openSettingsPanel);
    Frame();
    // One frame covers dt x animationSpeed = 0.18 of the way.
    EXPECT_NEAR(panel.pauseMenu->localPosition().y, -1080 * 0.18f, 0.01);
    EXPECT_NEAR(panel.settingsPanel->localPosition().y, 1080 * 0.82f, 0.01);
    Frames(100);
    EXPECT_NEAR(panel.pauseMenu->localPosition().y, -1080, 0.01);
    EXPECT_NEAR(panel.settingsPanel->localPosition().y, 0, 0.01);
    panel.SettingsMenu(false);
    Frames(100);
    EXPECT_NEAR(panel.pauseMenu->localPosition().y, 0, 0.01);
    EXPECT_NEAR(panel.settingsPanel->localPosition().y, 1080, 0.01);
}

TEST_F(GameUITest, TheSensitivityPageShowsTheLookZoneValueAndAppliesWholeNumbers) {
    Object& zoneObject = world.CreateObject("LookZone");
    UIVirtualTouchZoneLook& zone = zoneObject.AddComponent<UIVirtualTouchZoneLook>();
    // ControlSetup gets its look zone before activation, since its start writes the stored or
    // default sensitivity into that zone.
    Object& controls = Dormant("Controls");
    controls.AddComponent<ControlSetup>().zoneLook = zone;
    controls.SetActive(true);
    GameUI& ui = MakeHud();
    Frame();  // the switchboard starts: no stored sensitivity gives 5
    ASSERT_EQ(zone.magnitudeMultiplier, 5);

    ui.OpenSensitivitySettings(true);
    EXPECT_TRUE(ui.sensitivitySettings->activeSelf());
    // Opening the settings menu is what copies the zone's current value to the slider and the
    // text, as the 2.5 check below shows without reopening the page.
    ui.OpenSettingsMenu();
    EXPECT_EQ(ui.lookSensitivitySlider->value(), 5);
    EXPECT_EQ(ui.sensitivityText->text, "5");

    struct Case {
        float slider;
        // The fraction is cut off, not rounded: 7.8 gives 7 and 9.99 gives 9.
        int applied;
    } cases[] = {{7.8f, 7}, {9.99f, 9}, {3.0f, 3}, {1.2f, 1}};
    for (const Case& c : cases) {
        ui.lookSensitivitySlider->SetValue(c.slider);
        ui.SetLookSensitivity();
        EXPECT_EQ(zone.magnitudeMultiplier, c.applied) << c.slider;
        EXPECT_EQ(store.GetInt(SavedKeys::LookSensitivity), c.applied) << c.slider;
        // The slider itself is moved back to the whole number, so the handle, the zone and the
        // stored value agree.
        EXPECT_EQ(ui.lookSensitivitySlider->value(), c.applied) << c.slider;
    }
    // Written straight to the zone, the value skips the cut to a whole number, and the text must
    // show the fraction as it is.
    zone.magnitudeMultiplier = 2.5f;
    ui.OpenSettingsMenu();
    EXPECT_EQ(ui.sensitivityText->text, "2.5");
    ui.OpenSensitivitySettings(false);
    EXPECT_FALSE(ui.sensitivitySettings->activeSelf());
}

TEST_F(GameUITest, MainMenuAndRestartShowAReadyInterstitialThenLoad) {
    struct Case {
        bool ready;
        bool restart;
        int scene;
    } cases[] = {{true, true, 2}, {false, true, 2}, {true, false, 1}, {false, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.restart ? "restart" : "main menu") + (c.ready ? ", advert ready" : ", no advert"));
        // The previous case ended its scene, and the main-menu cases leave scene 1 active. Each
        // round therefore enters scene 2 again and builds a new manager and HUD.
        EnterScene(2);
        Object& m = Dormant("GameManager");
        m.AddComponent<GameManager>().sfxGroup = SfxGroup();
        m.SetActive(true);
        GameUI& ui = MakeHud();
        Frame();
        ads->interstitialReady = c.ready;
        // Both counters run on across the cases, so each case compares against the count taken
        // just before its button.
        int shows = ads->interstitialShows;
        int woken = SceneMarker::awakenings;
        if (c.restart)
            ui.RestartGame();
        else
            ui.MainMenu();
        EXPECT_EQ(ads->interstitialShows, shows + (c.ready ? 1 : 0));
        Frames(2);
        EXPECT_EQ(scenes.activeBuildIndex(), c.scene);
        EXPECT_EQ(SceneMarker::awakenings, woken + 1) << "the scene is loaded once, also when it was the active one";
        EXPECT_FALSE(GameUI::ui) << "the old scene has ended";
    }
}

TEST_F(GameUITest, ScenesChangeThroughTheLoaderWhenTheRunHasOne) {
    Object& loaderObject = Dormant("Loader");
    // Activating the object registers the loader, which the next lines dereference. It has no
    // screen templates here and must still finish the load.
    loaderObject.AddComponent<LevelLoader>();
    loaderObject.SetActive(true);
    LevelLoader& loader = *LevelLoader::loader;
    GameUI& ui = MakeHud();
    Frame();
    // Pausing first leaves the time scale at 0 when the restart is requested, so the 1 at the end
    // must come from the load.
    ui.GamePause();
    ui.RestartGame();
    EXPECT_TRUE(loader.ls);
    ASSERT_TRUE(FramesUntil([&] { return !loader.ls; }, 400));
    EXPECT_EQ(scenes.activeBuildIndex(), 2);
    EXPECT_EQ(world.time().timeScale(), 1) << "the loader lets time run after a restart from the pause";
}

}  // namespace
}  // namespace kw::flowtest
