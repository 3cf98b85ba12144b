/*
 * Stateless helpers for the stages of a carry: fitting a load with sound and effect, finding the
 * hold point and button, and moving the load between parents. The caller keeps the returned
 * pointers and passes them back in. Optional parts such as the sound, effect, body and character
 * are skipped when null, so callers need not test them first.
 */
#include "game/mechanisms/Carry.h"

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/MissingReference.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/common/GameManager.h"
#include "game/controls/ControlSetup.h"
#include "game/mechanisms/HoldBoxPosition.h"

namespace kw {

AudioSource& AddCarrySound(Object& load) {
    AudioSource& source = load.AddComponent<AudioSource>();
    if (const GameManager* manager = GameManager::manager.Get()) {
        source.clip = manager->kupClip;
        source.outputAudioMixerGroup = manager->sfxGroup;
    }
    source.spatialBlend = 1;
    source.volume = 0.75f;
    source.loop = false;
    source.playOnAwake = false;
    return source;
}

ParticleSystem* AddCarryEffect(Object& load) {
    const GameManager* manager = GameManager::manager.Get();
    if (!manager || !manager->kupParticle) return nullptr;
    Object* copy = load.world().Instantiate(manager->kupParticle, &load.transform());
    return copy ? copy->GetComponentInChildren<ParticleSystem>(true) : nullptr;
}

Transform* HoldPoint(const Transform& character) {
    HoldBoxPosition* mark = character.object().GetComponentInChildren<HoldBoxPosition>();
    return mark ? &mark->transform() : nullptr;
}

Object* HoldButton(const Component& load, ControlSetup*& board) {
    // The caller's pointer is set before the checks, so it receives the switchboard even when the
    // button is missing and null is returned.
    board = ControlSetup::setup.Get();
    if (!board) {
        ReportMissing(load, "ControlSetup.setup", "it cannot be carried");
        return nullptr;
    }
    Object* button = board->HoldObjectButton.Get();
    if (!button) ReportMissing(load, "ControlSetup.setup.HoldObjectButton", "it cannot be carried");
    return button;
}

void HideHoldButton() {
    const ControlSetup* board = ControlSetup::setup.Get();
    // Unlike HoldButton, this passes over a missing board or button without a report.
    if (Object* button = board ? board->HoldObjectButton.Get() : nullptr) button->SetActive(false);
}

void FireCarry(const Transform* character, std::string_view trigger) {
    if (!character) return;
    if (Animator* animator = character->object().GetComponent<Animator>()) animator->SetTrigger(trigger);
}

void HoldAt(Transform& load, Transform& holdPoint) {
    // Parenting comes first because the position and rotation below are local: set earlier, they
    // would be measured from the old parent and then changed by the move that keeps the world
    // placement.
    load.SetParent(&holdPoint, true);
    load.SetLocalPosition(vec3(0));
    load.SetLocalRotation(kIdentity);
}

void SetOnto(Transform& load, Transform& spot) {
    load.SetParent(&spot, true);
    // Also local, so it must follow the parenting; a rotated or scaled spot turns or scales this
    // offset too.
    load.SetLocalPosition(kPlacedOffset);
    load.SetLocalRotation(kIdentity);
}

void LetLoose(Transform& load) { load.SetParent(nullptr, true); }

bool WithinPlacing(const Transform& load, const Transform& spot) {
    // Measured between the two origins in world space, height included: 1 across and 1.5 up is
    // about 1.8 and counts, 1.5 across and 1.5 up is about 2.1 and does not.
    return glm::distance(load.position(), spot.position()) <= kPlacingDistance;
}

void PlayCarry(AudioSource* sound, ParticleSystem* effect) {
    if (effect) effect->Play();
    if (sound) sound->Play();
}

void StopEffect(ParticleSystem* effect) {
    if (effect) effect->Stop();
}

void SetKinematic(Rigidbody* body, bool kinematic) {
    if (body) body->isKinematic = kinematic;
}

}  // namespace kw
