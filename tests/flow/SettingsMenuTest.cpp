// The sound switches of the settings page: the first-run setup, how the page reads each stored
// switch (off only at -1), and the four switch buttons, also while the game is paused.
#include "game/flow/SettingsMenu.h"

#include <optional>

#include "game/common/GameManager.h"
#include "game/common/GameUI.h"
#include "game/common/SavedKeys.h"
#include "game/flow/SoundLevels.h"
#include "tests/flow/MenusTestSupport.h"

namespace kw::flowtest {
namespace {

using SoundLevels::MusicVolume;
using SoundLevels::SFXUIVolume;
using SoundLevels::SFXVolume;

// The tests compare three things after each action: the stored switch value, which of the two
// looks is visible, and the mixer levels. A page reads the store when it starts, so stored values
// are written before MakeMenu and the result is checked after one frame. Level 0 means on and -80
// means off; the effects switch drives two parameters, the music switch one.
class SettingsMenuTest : public MenusWorld {
protected:
    SettingsMenuTest() { EnterScene(2); }

    SettingsMenu& MakeMenu() {
        Object& o = Dormant("Settings");
        SettingsMenu& menu = o.AddComponent<SettingsMenu>();
        // The mixer and the four looks are assigned while the object is inactive, so they are in
        // place when the page starts.
        menu.audioMixer = Mixer();
        menu.sOn = world.CreateObject("EffectsOn", &o.transform());
        menu.sOff = world.CreateObject("EffectsOff", &o.transform());
        menu.mOn = world.CreateObject("MusicOn", &o.transform());
        menu.mOff = world.CreateObject("MusicOff", &o.transform());
        o.SetActive(true);
        return menu;
    }
    // Each pass asks for the mixer anew, so the levels last only while someone else holds it: the
    // caller keeps an Asset, or a page already has it in audioMixer.
    void SetLevels(float v) {
        for (const char* p : {SFXVolume, SFXUIVolume, MusicVolume}) Mixer()->SetFloat(p, v);
    }
    // Which of a switch's two looks shows: true for on, false for off; fails when both or neither do.
    static bool Shows(const Ref<Object>& on, const Ref<Object>& off) {
        // Comparing the two looks first means that reading the "on" object alone is enough for the
        // result.
        EXPECT_NE(on->activeSelf(), off->activeSelf()) << on->name() << " and " << off->name();
        return on->activeSelf();
    }
};

TEST_F(SettingsMenuTest, TheFirstStartTurnsBothSwitchesOnOnce) {
    Asset<AudioMixer> mixer = Mixer();  // held, so the levels set below stay with the file's mixer
    // -30 is neither the on nor the off level, so the zeros below must have been written by the
    // page.
    SetLevels(-30);
    SettingsMenu& menu = MakeMenu();
    Frame();
    EXPECT_EQ(store.GetInt(SavedKeys::SFXSettings), 1);
    EXPECT_EQ(store.GetInt(SavedKeys::MusicSettings), 1);
    EXPECT_EQ(store.GetInt(SavedKeys::FirstSoundSettings), 3);
    EXPECT_TRUE(Shows(menu.sOn, menu.sOff));
    EXPECT_TRUE(Shows(menu.mOn, menu.mOff));
    EXPECT_EQ(MixerLevel(SFXVolume), 0);
    EXPECT_EQ(MixerLevel(SFXUIVolume), 0);
    EXPECT_EQ(MixerLevel(MusicVolume), 0);

    // Switched off later, a settings page that starts again keeps them off.
    menu.OffSFX();
    menu.OffMusic();
    // The marker is 3 by now, so this second page skips the first-run setup and reads the stored
    // -1 values.
    SettingsMenu& again = MakeMenu();
    Frame();
    EXPECT_EQ(store.GetInt(SavedKeys::SFXSettings), -1);
    EXPECT_EQ(store.GetInt(SavedKeys::MusicSettings), -1);
    EXPECT_FALSE(Shows(again.sOn, again.sOff));
    EXPECT_FALSE(Shows(again.mOn, again.mOff));
    EXPECT_EQ(MixerLevel(MusicVolume), -80);
}

TEST_F(SettingsMenuTest, AnUnsetMarkerResetsSwitchesAlreadyStored) {
    store.SetInt(SavedKeys::SFXSettings, -1);
    store.SetInt(SavedKeys::MusicSettings, -1);
    // A marker of 2 does not count as done: the setup runs, overwrites both stored -1 values with
    // 1 and raises the marker to 3.
    store.SetInt(SavedKeys::FirstSoundSettings, 2);
    MakeMenu();
    Frame();
    EXPECT_EQ(store.GetInt(SavedKeys::SFXSettings), 1);
    EXPECT_EQ(store.GetInt(SavedKeys::MusicSettings), 1);
    EXPECT_EQ(store.GetInt(SavedKeys::FirstSoundSettings), 3);
}

TEST_F(SettingsMenuTest, ThePageCountsASwitchOffOnlyAtMinusOne) {
    struct Case {
        // Zero, 2 and -2 all count as on, so the page compares with exactly -1 and does not go by
        // the sign.
        std::optional<int> stored;
        bool on;
    } cases[] = {{1, true}, {-1, false}, {std::nullopt, true}, {0, true}, {2, true}, {-2, true}};
    Asset<AudioMixer> mixer = Mixer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : std::string("absent"));
        EnterScene(2);
        for (const char* key : {SavedKeys::SFXSettings, SavedKeys::MusicSettings})
            store.SetInt(key, c.stored.value_or(0));  // 0 reads as absent does
        // With the marker at 3 the first-run setup stays out of the way; otherwise it would
        // replace the value under test with 1.
        store.SetInt(SavedKeys::FirstSoundSettings, 3);
        SetLevels(-30);
        SettingsMenu& menu = MakeMenu();
        Frame();
        EXPECT_EQ(Shows(menu.sOn, menu.sOff), c.on);
        EXPECT_EQ(Shows(menu.mOn, menu.mOff), c.on);
        float level = c.on ? 0 : -80;
        EXPECT_EQ(MixerLevel(SFXVolume), level);
        EXPECT_EQ(MixerLevel(SFXUIVolume), level);
        EXPECT_EQ(MixerLevel(MusicVolume), level);
        // A stored 0 or -2 shows as on but is not rewritten to 1.
        EXPECT_EQ(store.GetInt(SavedKeys::SFXSettings), c.stored.value_or(0)) << "the page only reads the switch";
    }
}

TEST_F(SettingsMenuTest, SwitchButtonsStoreShowAndSetTheMixer) {
    Asset<AudioMixer> mixer = Mixer();
    // The marker is not set here, so the first-run setup leaves both switches on. That is why the
    // music is at 0 before its own buttons are pressed.
    SettingsMenu& menu = MakeMenu();
    Frame();

    menu.OffSFX();
    EXPECT_EQ(store.GetInt(SavedKeys::SFXSettings), -1);
    EXPECT_FALSE(Shows(menu.sOn, menu.sOff));
    // The effects switch moves the game and interface parameters together when the game is not
    // paused.
    EXPECT_EQ(MixerLevel(SFXVolume), -80);
    EXPECT_EQ(MixerLevel(SFXUIVolume), -80);
    EXPECT_EQ(MixerLevel(MusicVolume), 0) << "the effects switch leaves the music alone";

    menu.OnSFX();
    EXPECT_EQ(store.GetInt(SavedKeys::SFXSettings), 1);
    EXPECT_TRUE(Shows(menu.sOn, menu.sOff));
    EXPECT_EQ(MixerLevel(SFXVolume), 0);
    EXPECT_EQ(MixerLevel(SFXUIVolume), 0);

    menu.OffMusic();
    EXPECT_EQ(store.GetInt(SavedKeys::MusicSettings), -1);
    EXPECT_FALSE(Shows(menu.mOn, menu.mOff));
    EXPECT_EQ(MixerLevel(MusicVolume), -80);
    EXPECT_EQ(MixerLevel(SFXVolume), 0) << "the music switch leaves the effects alone";

    menu.OnMusic();
    EXPECT_EQ(store.GetInt(SavedKeys::MusicSettings), 1);
    EXPECT_TRUE(Shows(menu.mOn, menu.mOff));
    EXPECT_EQ(MixerLevel(MusicVolume), 0);
}

// The switches on the pause panel's settings page, with the pause and resume of the screen hub.
TEST_F(SettingsMenuTest, WhilePausedEffectsOnSetsOnlyTheInterfaceAndMusicOnIsFullAtOnce) {
    // Both switches are stored as off and the marker is 3, so the page starts with the effects and
    // the music at -80. Any level of 0 below comes from a button or from the resume.
    store.SetInt(SavedKeys::SFXSettings, -1);
    store.SetInt(SavedKeys::MusicSettings, -1);
    store.SetInt(SavedKeys::FirstSoundSettings, 3);
    Object& m = Dormant("GameManager");
    m.AddComponent<GameManager>().sfxGroup = SfxGroup();
    m.SetActive(true);
    Object& hud = Dormant("Canvas");
    GameUI& ui = hud.AddComponent<GameUI>();
    hud.SetActive(true);
    SettingsMenu& menu = MakeMenu();
    Frame();

    world.time().SetTimeScale(0);  // as GamePause leaves it (its panel is not part of this test)
    ui.beforePauseGame = true;
    // Puts the game's effects at the silent level of a pause, so the next check shows whether
    // OnSFX touched them.
    Mixer()->SetFloat(SFXVolume, -80);
    menu.OnSFX();
    EXPECT_EQ(MixerLevel(SFXVolume), -80) << "the game's effects stay silent in the pause";
    EXPECT_EQ(MixerLevel(SFXUIVolume), 0);
    menu.OnMusic();
    EXPECT_EQ(MixerLevel(MusicVolume), 0) << "not the pause's -15";

    // OnSFX has stored the switch as on, so the resume is what lifts the game's effects from -80
    // to 0. The interface and the music are already at 0 and must stay there.
    ui.GameUnPause();
    EXPECT_EQ(MixerLevel(SFXVolume), 0);
    EXPECT_EQ(MixerLevel(SFXUIVolume), 0);
    EXPECT_EQ(MixerLevel(MusicVolume), 0);
}

}  // namespace
}  // namespace kw::flowtest
