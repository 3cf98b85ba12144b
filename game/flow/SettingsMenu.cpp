/*
 * Ties the two stored sound switches to the mixer and to their on and off looks. Start fills in
 * the stored values if needed, sets the mixer from them and shows the result. After that each
 * button handler stores its switch first, then sets the levels it governs, then swaps the looks.
 * Without a mixer the switches are still stored and shown.
 */
#include "game/flow/SettingsMenu.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "game/common/SavedKeys.h"
#include "game/flow/FlowServices.h"
#include "game/flow/SoundLevels.h"
#include "platform/SettingsStore.h"

namespace kw {

void SettingsMenu::Reflect(TypeBuilder<SettingsMenu>& t) {
    t.Field("audioMixer", &SettingsMenu::audioMixer)
        .Field("sOn", &SettingsMenu::sOn)
        .Field("sOff", &SettingsMenu::sOff)
        .Field("mOn", &SettingsMenu::mOn)
        .Field("mOff", &SettingsMenu::mOff)
        .Method("OnSFX", &SettingsMenu::OnSFX)
        .Method("OffSFX", &SettingsMenu::OffSFX)
        .Method("OnMusic", &SettingsMenu::OnMusic)
        .Method("OffMusic", &SettingsMenu::OffMusic);
}

namespace {
constexpr int kSoundSettingsMade = 3;  // "FirstSoundSettings" once the switches are initialised
}

void SettingsMenu::Start() {
    SettingsStore& store = Settings(*this);
    // Any marker value other than 3 counts as a fresh install and turns both switches on. This
    // comes before the levels and looks below, which are read back from the store.
    if (store.GetInt(SavedKeys::FirstSoundSettings) != kSoundSettingsMade) {
        store.SetInt(SavedKeys::SFXSettings, SoundLevels::kSwitchOn);
        store.SetInt(SavedKeys::MusicSettings, SoundLevels::kSwitchOn);
        store.SetInt(SavedKeys::FirstSoundSettings, kSoundSettingsMade);
    }
    if (audioMixer)
        SoundLevels::SetPlayLevels(*audioMixer, store);
    else
        ReportMissing(*this, "audioMixer", "the switches change no level");
    ShowSwitch(sOn.Get(), sOff.Get(), SoundLevels::IsOn(store.GetInt(SavedKeys::SFXSettings)));
    ShowSwitch(mOn.Get(), mOff.Get(), SoundLevels::IsOn(store.GetInt(SavedKeys::MusicSettings)));
}

void SettingsMenu::OnSFX() {
    Settings(*this).SetInt(SavedKeys::SFXSettings, SoundLevels::kSwitchOn);
    // While paused the game's effects stay silent; the resume brings them back.
    if (world().time().timeScale() != 0) SetLevel(SoundLevels::SFXVolume, SoundLevels::kFull);
    // Interface sounds stay audible during a pause, so this level follows the switch at any time
    // scale.
    SetLevel(SoundLevels::SFXUIVolume, SoundLevels::kFull);
    ShowSwitch(sOn.Get(), sOff.Get(), true);
}

// Needs no look at the time scale, unlike OnSFX: silence is right both in play and in a pause.
void SettingsMenu::OffSFX() {
    Settings(*this).SetInt(SavedKeys::SFXSettings, SoundLevels::kSwitchOff);
    SetLevel(SoundLevels::SFXVolume, SoundLevels::kSilent);
    SetLevel(SoundLevels::SFXUIVolume, SoundLevels::kSilent);
    ShowSwitch(sOn.Get(), sOff.Get(), false);
}

// Music has a single level, so one call does what takes two for the effects.
void SettingsMenu::OnMusic() {
    Settings(*this).SetInt(SavedKeys::MusicSettings, SoundLevels::kSwitchOn);
    SetLevel(SoundLevels::MusicVolume, SoundLevels::kFull);
    ShowSwitch(mOn.Get(), mOff.Get(), true);
}

void SettingsMenu::OffMusic() {
    Settings(*this).SetInt(SavedKeys::MusicSettings, SoundLevels::kSwitchOff);
    SetLevel(SoundLevels::MusicVolume, SoundLevels::kSilent);
    ShowSwitch(mOn.Get(), mOff.Get(), false);
}

// Exactly one of the two looks is active afterwards; either may be null and is then skipped.
void SettingsMenu::ShowSwitch(Object* on, Object* off, bool isOn) {
    if (on) on->SetActive(isOn);
    if (off) off->SetActive(!isOn);
}

// The handlers call this without checking the mixer, so the null test here is what lets them run
// without one.
void SettingsMenu::SetLevel(const char* parameter, float decibels) const {
    if (audioMixer) audioMixer->SetFloat(parameter, decibels);
}

}  // namespace kw
