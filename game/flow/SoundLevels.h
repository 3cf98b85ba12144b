#pragma once
// The three exposed levels of the game's audio mixer and how the two stored sound switches set them.
// The settings page and the pause read a switch differently: the page counts it off only at -1,
// the pause counts it on only at 1, so an absent switch plays on the page and mutes in the pause.
namespace kw::SoundLevels {

inline constexpr const char* SFXVolume = "SFXVolume";      // game sound effects
inline constexpr const char* SFXUIVolume = "SFXUIVolume";  // interface sounds
inline constexpr const char* MusicVolume = "MusicVolume";

inline constexpr float kFull = 0;           // dB
inline constexpr float kSilent = -80;       // dB
inline constexpr float kPausedMusic = -15;  // dB, music while the game is paused

inline constexpr int kSwitchOn = 1;
inline constexpr int kSwitchOff = -1;

// How the settings page reads a stored switch.
constexpr bool OnForSettingsPage(int stored) { return stored != kSwitchOff; }
// How the pause and the resume read a stored switch.
constexpr bool OnForPause(int stored) { return stored == kSwitchOn; }
constexpr float Level(bool on) { return on ? kFull : kSilent; }

}  // namespace kw::SoundLevels
