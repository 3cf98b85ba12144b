/*
 * Runs the in-level HUD's pause, exit and look-sensitivity actions. Update turns key presses into
 * pausing, resuming or stepping back through the pause panels, while the remaining actions are
 * registered by name. Pausing and resuming are a pair: each sets the time scale and the mixer
 * levels, and pausing also opens the panel. Leaving or restarting the level goes through
 * RequestScene, which takes care of restoring both.
 */
#include "game/common/GameUI.h"

#include <cmath>
#include <cstdio>

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/ui/Navigation.h"
#include "game/common/GameManager.h"
#include "game/controls/ControlSetup.h"
#include "game/controls/UIVirtualTouchZoneLook.h"
#include "game/flow/FlowServices.h"
#include "game/flow/PausePanel.h"
#include "game/flow/SoundLevels.h"

namespace kw {

void GameUI::Reflect(TypeBuilder<GameUI>& t) {
    t.Field("beforePauseGame", &GameUI::beforePauseGame)
        .Field("hearttext", &GameUI::hearttext)
        .Field("anahtarText", &GameUI::anahtarText)
        .Field("levelCompMenu", &GameUI::levelCompMenu)
        .Field("levelFailerMenu", &GameUI::levelFailerMenu)
        .Field("lookSensitivitySlider", &GameUI::lookSensitivitySlider)
        .Field("sensitivitySettings", &GameUI::sensitivitySettings)
        .Field("sensitivityText", &GameUI::sensitivityText)
        .Field("pausePanel", &GameUI::pausePanel)
        .Field("ClosedObjs", &GameUI::ClosedObjs)
        .Method("GamePause", &GameUI::GamePause)
        .Method("GameUnPause", &GameUI::GameUnPause)
        .Method("MainMenu", &GameUI::MainMenu)
        .Method("RestartGame", &GameUI::RestartGame)
        .Method("OpenSettingsMenu", &GameUI::OpenSettingsMenu)
        .Method("OpenSensitivitySettings", &GameUI::OpenSensitivitySettings)
        .Method("SetLookSensitivity", &GameUI::SetLookSensitivity);
}

// The objects hidden here come back in GameManager::ShowPlayControls. The panel found below this
// object replaces whatever the pausePanel field held before.
void GameUI::Awake() {
    ui = this;
    for (const Ref<Object>& o : ClosedObjs)
        if (o) o->SetActive(false);
    pausePanel = object().GetComponentInChildren<PausePanel>(true);
}

// With the panel open, the pause key is tested before the back action: a press that counts as both
// closes the whole panel instead of stepping back one layer. At most one of these actions happens
// per frame.
void GameUI::Update() {
    const InputState* input = world().service<InputState>();
    Navigation* navigation = Navigation::Of(world());
    PausePanel* panel = pausePanel.Get();
    if (!input || !navigation || !panel) return;
    const bool pauseKey = input->GetKeyDown("Escape") || input->GetKeyDown("Gamepad Start");
    if (panel->pausePanelOpen) {
        if (pauseKey)
            panel->PausePanelActive(false);
        else if (navigation->backPressed())
            StepBack();
    } else if (pauseKey && navigation->keysClaimed()) {
        GamePause();
        navigation->ShowFocus();  // opened by a key: Enter can resume at once
    }
}

// Closes the innermost open layer: sensitivity settings first, then the settings panel, then the
// pause itself. Update has already checked that pausePanel is set.
void GameUI::StepBack() {
    if (sensitivitySettings && sensitivitySettings->activeSelf())
        OpenSensitivitySettings(false);
    else if (pausePanel->openSettingsPanel)
        pausePanel->SettingsMenu(false);
    else
        pausePanel->PausePanelActive(false);
}

// Any missing link in the chain from the manager to its sfxGroup to the mixer yields null after a
// report. Callers then skip the sound change but still pause or resume.
const AudioMixer* GameUI::Mixer() const {
    GameManager* manager = GameManager::manager.Get();
    const AudioMixer* mixer = manager && manager->sfxGroup ? manager->sfxGroup->audioMixer() : nullptr;
    if (!mixer) ReportMissing(*this, "GameManager.manager.sfxGroup", "the mixer levels stay as they are");
    return mixer;
}

// Settings throws when the world has no store, but it is evaluated only if a mixer was found.
void GameUI::GamePause() {
    beforePauseGame = true;
    world().time().SetTimeScale(0);
    if (const AudioMixer* mixer = Mixer()) SoundLevels::SetPauseLevels(*mixer, Settings(*this));
    pausePanel->PausePanelActive(true);
}

// Restores time and sound but does not close the panel.
void GameUI::GameUnPause() {
    world().time().SetTimeScale(1);
    if (const AudioMixer* mixer = Mixer()) SoundLevels::SetPlayLevels(*mixer, Settings(*this));
}

// Build index 1 is the main menu, the same one Level0 asks for. The advert does not hold up the
// request.
void GameUI::MainMenu() {
    ShowInterstitialIfReady(world());
    RequestScene(world(), 1);
}

void GameUI::RestartGame() {
    ShowInterstitialIfReady(world());
    RequestScene(world(), ActiveBuildIndex(world()));
}

// Opens nothing itself; it copies the current look multiplier into the slider and its label. The
// %g format drops trailing zeros, so 2 shows as "2" and 2.5 as "2.5".
void GameUI::OpenSettingsMenu() {
    float sensitivity = ControlSetup::setup->zoneLook->magnitudeMultiplier;
    lookSensitivitySlider->SetValue(sensitivity);
    char label[32];
    std::snprintf(label, sizeof label, "%g", double(sensitivity));
    sensitivityText->text = label;
}

void GameUI::OpenSensitivitySettings(bool b) { sensitivitySettings->SetActive(b); }

// Keeps whole numbers only: a slider at 7.9 gives 7, which goes to the controls and then back to
// the slider so the handle shows the value in use.
void GameUI::SetLookSensitivity() {
    int v = int(std::trunc(lookSensitivitySlider->value()));
    ControlSetup::setup->SetLookTouchSensitivity(v);
    lookSensitivitySlider->SetValue(float(v));
}

}  // namespace kw
