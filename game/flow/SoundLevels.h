#pragma once
// The three exposed levels of the game's audio mixer and how the two stored sound switches set them.
// Every reader counts a switch as off only when it holds -1: absent (a fresh install, before any
// settings page has started) plays, on the page, in the pause and after it alike.
namespace kw {
class AudioMixer;
class SettingsStore;
class World;
}  // namespace kw

namespace kw::SoundLevels {

inline constexpr const char* SFXVolume = "SFXVolume";      // game sound effects
inline constexpr const char* SFXUIVolume = "SFXUIVolume";  // interface sounds
inline constexpr const char* MusicVolume = "MusicVolume";

inline constexpr float kFull = 0;           // dB
inline constexpr float kSilent = -80;       // dB
inline constexpr float kPausedMusic = -15;  // dB, music while the game is paused

inline constexpr int kSwitchOn = 1;
inline constexpr int kSwitchOff = -1;

// How a stored switch reads.
constexpr bool IsOn(int stored) { return stored != kSwitchOff; }
constexpr float Level(bool on) { return on ? kFull : kSilent; }

// Effects and interface sounds by the effects switch, music by the music switch: the levels of play.
void SetPlayLevels(const AudioMixer& mixer, const SettingsStore& store);
// The pause: the game's effects silent, interface sounds by the effects switch, music 15 dB down.
void SetPauseLevels(const AudioMixer& mixer, const SettingsStore& store);
// The levels of play on the run's mixer; what every scene starts with, so a scene that follows a
// pause does not keep the pause's levels. Nothing happens in a world without audio or settings.
void SetPlayLevels(World& world);

}  // namespace kw::SoundLevels
