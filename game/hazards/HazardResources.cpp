/*
 * Gives hazards access to the level manager and builds uniformly configured sound sources for its
 * clips.
 */
#include "game/hazards/HazardResources.h"

#include "engine/core/MissingReference.h"
#include "engine/core/Object.h"

namespace kw {

const GameManager* LevelManager(const Component& owner, std::string_view consequence) {
    const GameManager* manager = GameManager::manager.Get();
    if (!manager) ReportMissing(owner, "GameManager.manager", consequence);
    return manager;
}

// Each call adds another source to the object, so BallSpawner and ObstacleOpenCloseAuto call it
// once and keep the result.
AudioSource& AddHazardSound(Object& on, const GameManager& manager, const Asset<AudioClip>& clip, float volume) {
    AudioSource& source = on.AddComponent<AudioSource>();
    source.playOnAwake = false;
    source.loop = false;
    source.clip = clip;
    source.outputAudioMixerGroup = manager.sfxGroup;
    source.volume = volume;
    source.spatialBlend = 1;
    return source;
}

}  // namespace kw
