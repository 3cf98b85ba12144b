/*
 * Prepares a wind object for Tornado and Tornado2 and hands back the parts they drive. It adds a
 * new audio source on each call, so it is meant to run once per wind object.
 */
#include "game/mechanisms/Wind.h"

#include "engine/core/MissingReference.h"
#include "game/common/GameManager.h"

namespace kw {

WindParts SetUpWind(const Behaviour& owner, Object& wind) {
    WindParts parts;
    parts.windT = &wind.transform();
    // Both tornadoes compare local x with 0 and EndPos, so the sweep has to begin at 0.
    parts.windT->SetLocalPosition(vec3(0, 0, 0));
    parts.windP = wind.GetComponentInChildren<ParticleSystem>();
    if (parts.windP)
        parts.windP->Play();
    else
        ReportMissing(owner, "windP", "the wind has no particle system in it or its children and shows no effect");

    AudioSource& source = wind.AddComponent<AudioSource>();
    source.volume = 0.2f;
    source.pitch = 0.3f;
    source.spatialBlend = 1;
    source.playOnAwake = false;
    source.loop = true;
    if (GameManager* manager = GameManager::manager.Get()) {
        source.clip = manager->windClip;
        source.outputAudioMixerGroup = manager->sfxGroup;
    } else {
        // The source is still returned, only without a clip from here, so callers can use it
        // untested.
        ReportMissing(owner, "GameManager.manager", "the wind blows without its sound");
    }
    parts.audioSource = &source;
    return parts;
}

}  // namespace kw
