/*
 * Ties the exit door's leaf, sound and effect together, so that one OpenDoor call serves single
 * and double doors alike. Start finds the leaf on the same object and builds the sound source.
 * OpenDoor then just sets the leaf's flag, and the leaf component does the moving in its own
 * updates.
 */
#include "game/hazards/Door.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "game/common/GameManager.h"

namespace kw {

void Door::Reflect(TypeBuilder<Door>& t) {
    t.Field("doubleDoor", &Door::doubleDoor)
        .Field("door", &Door::door)
        .Field("doorEfect", &Door::doorEfect)
        .Field("confeti", &Door::confeti)
        .Field("audioSource", &Door::audioSource)
        .Method("OpenDoor", &Door::OpenDoor);
}

void Door::Start() {
    // A single leaf wins when both kinds are present; with neither, the scene's references stay as
    // they are.
    if (auto* single = GetComponent<OnlyFrontOpenDoor>())
        door = single;
    else if (auto* pair = GetComponent<OnlyFrontOpenDoubleDoor>())
        doubleDoor = pair;

    AudioSource& source = object().AddComponent<AudioSource>();
    source.playOnAwake = false;
    source.loop = false;
    source.volume = 1;
    source.spatialBlend = 0.5f;  // half flat, half placed
    if (GameManager::manager) {
        source.clip = GameManager::manager->doorClip;
        source.outputAudioMixerGroup = GameManager::manager->sfxGroup;
    } else {
        ReportMissing(*this, "GameManager.manager", "the door opens without its sound");
    }
    audioSource = source;

    if (Object* effect = doorEfect.Get())
        if (Transform* second = effect->transform().GetChild(1)) confeti = &second->object();
}

void Door::OpenDoor() {
    if (door)
        door->open = true;
    else if (doubleDoor)
        doubleDoor->isOpen = true;
    if (audioSource) audioSource->Play();
}

}  // namespace kw
