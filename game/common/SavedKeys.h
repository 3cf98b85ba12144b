#pragma once
// The keys of the persistent settings store. The game keeps nothing else between runs; every
// value is an integer and reads 0 when absent.
namespace kw::SavedKeys {

// Highest unlocked global level number; level buttons 0 to this number are playable.
inline constexpr const char* OpenedLevel = "OpenedLevel";
// Global number of the level to play: 0 to 17 the first set (scene 2), 18 upward the second (scene 3).
inline constexpr const char* SelectedLevel = "SelectedLevel";
// Index of the chosen character in the menu models and the playable templates.
inline constexpr const char* SelectedChar = "SelectedChar";
// Sound-effects switch: 1 on, -1 off.
inline constexpr const char* SFXSettings = "SFXSettings";
// Music switch: 1 on, -1 off.
inline constexpr const char* MusicSettings = "MusicSettings";
// 3 once the two sound switches have been initialised.
inline constexpr const char* FirstSoundSettings = "FirstSoundSettings";
// Factor applied to look-finger motion, 1 to 10; anything else (0 when absent, negative, above 10)
// is replaced by 5.
inline constexpr const char* LookSensitivity = "LookSensitivity";

// Global level numbers from this one on belong to the second level set.
inline constexpr int kSecondSetFirstLevel = 18;

// The index into a level scene's level list for a global level number.
constexpr int LevelIndexInScene(int globalLevel) {
    return globalLevel > kSecondSetFirstLevel - 1 ? globalLevel - kSecondSetFirstLevel : globalLevel;
}

// The global level number of entry `index` of a level scene's list: the number itself in the
// first-set scene, 18 on for the second set (and for the first set's list walked again in place).
constexpr int LevelNumberInScene(int index, bool secondSetNumbers) {
    return secondSetNumbers ? index + kSecondSetFirstLevel : index;
}

// The highest playable level for a stored "OpenedLevel": level 0 is always playable.
constexpr int OpenedLevelFromStore(int stored) { return stored < 0 ? 0 : stored; }

// A stored list index (level or character) made safe for a list of `count` entries: values beyond
// the list play its last entry, negative values its first; -1 when the list is empty. The level
// manager and the main menu both read stored indices through this, so they agree.
constexpr int StoredIndexInList(int index, int count) {
    if (count <= 0) return -1;
    return index < 0 ? 0 : (index >= count ? count - 1 : index);
}

}  // namespace kw::SavedKeys
