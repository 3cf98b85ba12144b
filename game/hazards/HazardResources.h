#pragma once
// The level manager's shared resources as hazards take them: the manager itself, reported
// once when missing, and the sound sources they build for its clips.
#include <string_view>

#include "engine/audio/AudioSource.h"
#include "game/common/GameManager.h"

namespace kw {

// GameManager.manager; nullptr after reporting, once for this owner, that it is not set, with the
// consequence.
const GameManager* LevelManager(const Component& owner, std::string_view consequence);

// A new source on `on` for one of the manager's clips: not playing on start, not looping, fully
// placed in 3D, through the sound-effects group, at the given volume.
AudioSource& AddHazardSound(Object& on, const GameManager& manager, const Asset<AudioClip>& clip, float volume);

}  // namespace kw
