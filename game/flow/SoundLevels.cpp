/*
 * Turns the two stored switches into the three mixer levels, once for play and once for the pause.
 * Both sets write all three levels, so either can follow the other and leave nothing behind.
 */
#include "game/flow/SoundLevels.h"

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "game/common/SavedKeys.h"
#include "platform/SettingsStore.h"

namespace kw::SoundLevels {

namespace {
bool EffectsOn(const SettingsStore& store) { return IsOn(store.GetInt(SavedKeys::SFXSettings)); }
bool MusicOn(const SettingsStore& store) { return IsOn(store.GetInt(SavedKeys::MusicSettings)); }
}  // namespace

void SetPlayLevels(const AudioMixer& mixer, const SettingsStore& store) {
    float effects = Level(EffectsOn(store));
    mixer.SetFloat(SFXVolume, effects);
    mixer.SetFloat(SFXUIVolume, effects);
    mixer.SetFloat(MusicVolume, Level(MusicOn(store)));
}

// With effects on and music off this gives -80, 0 and -80 dB; with music on the last becomes -15.
void SetPauseLevels(const AudioMixer& mixer, const SettingsStore& store) {
    mixer.SetFloat(SFXVolume, kSilent);
    mixer.SetFloat(SFXUIVolume, Level(EffectsOn(store)));
    mixer.SetFloat(MusicVolume, MusicOn(store) ? kPausedMusic : kSilent);
}

// Looks up the world's mixer and store, then hands them to the overload above.
void SetPlayLevels(World& world) {
    const AudioSystem* audio = AudioSystem::Of(world);
    const AudioMixer* mixer = audio ? audio->mixer() : nullptr;
    const SettingsStore* store = world.service<SettingsStore>();
    if (mixer && store) SetPlayLevels(*mixer, *store);
}

}  // namespace kw::SoundLevels
