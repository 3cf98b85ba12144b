#pragma once
// The in-level screen hub, on the level's screen-space canvas. It registers itself, holds the HUD
// counters, the two end-of-level menus and the HUD objects hidden outside play, and runs the pause:
// the time scale and the three mixer levels, the pause panel, the look-sensitivity page.
//
// Desktop keys: Escape or Gamepad Start pauses while the play controls hold the keys (see
// engine/ui/Navigation.h) and, with the pause panel open, closes it as its resume button does. The
// menus' back key steps back out of the panel: the sensitivity page, then the settings page, then
// the panel itself.
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"

namespace kw {

class PausePanel;

class GameUI : public Behaviour {
public:
    KW_COMPONENT(GameUI, Behaviour)
    static void Reflect(TypeBuilder<GameUI>& t);

    static inline Ref<GameUI> ui;  // the registered instance of the loaded scene

    bool beforePauseGame = false;         // set by the first pause of the scene, never cleared
    Ref<Text> hearttext;                  // heart counter
    Ref<Text> anahtarText;                // key counter: collected "/" total
    Ref<Object> levelCompMenu;            // the level-complete menu (carries a LevelCompUI)
    Ref<Object> levelFailerMenu;          // the level-failed menu (carries a LevelCompUI)
    Ref<Slider> lookSensitivitySlider;    // look sensitivity, whole numbers
    Ref<Object> sensitivitySettings;      // the sensitivity page
    Ref<Text> sensitivityText;            // label of the sensitivity value
    Ref<PausePanel> pausePanel;           // the first PausePanel among the children, taken at creation
    std::vector<Ref<Object>> ClosedObjs;  // HUD objects hidden outside play

    void Awake() override;
    void Update() override;

    // Stops the game: time scale 0, game effects silent, interface sounds by the switch, music
    // 15 dB down; opens the pause panel.
    void GamePause();
    // Lets the game run again and restores the mixer levels from the sound switches.
    void GameUnPause();
    // Interstitial advert when one is ready, then the main menu.
    void MainMenu();
    // Interstitial advert when one is ready, then the active scene again.
    void RestartGame();
    // Fills the sensitivity slider and its label from the look zone's current sensitivity.
    void OpenSettingsMenu();
    // Shows or hides the sensitivity page.
    void OpenSensitivitySettings(bool b);
    // Applies the slider's whole-number value as the look sensitivity.
    void SetLookSensitivity();

private:
    // One step back out of the pause panel (the back key).
    void StepBack();
    // The mixer of the level manager's sound-effects group; nullptr (reported) when there is none.
    const AudioMixer* Mixer() const;
};

}  // namespace kw
