/*
 * Answers, for one check of a device, whether the player is near and what he pressed, and does the
 * small jobs devices share: prompts, handle states, sounds and effects. A device passes the result
 * of InReach to CheckInteraction and acts on the Press it returns. The managers and the
 * switchboard are looked up again on each call and may be absent, which reads as no player, no
 * button or no press. Only StepKeyPress keeps state between calls; the other functions write to
 * what the caller hands in.
 */
#include "game/mechanisms/Interaction.h"

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/MissingReference.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "game/character/CameraManager.h"
#include "game/common/GameManager.h"
#include "game/controls/ControlSetup.h"

namespace kw {

void ReachDevice::ListReach(World& world, bool listed) {
    if (listed)
        world.enabled<ReachDevice>().Add(*this);
    else
        world.enabled<ReachDevice>().Remove(*this);
}

Transform* PlayerCharacter() {
    GameManager* manager = GameManager::manager.Get();
    Object* character = manager ? manager->activeChar.Get() : nullptr;
    return character ? &character->transform() : nullptr;
}

Transform* CameraRig() {
    CameraManager* rig = CameraManager::manager.Get();
    return rig ? &rig->transform() : nullptr;
}

bool RequireReferences(const Component& device, std::initializer_list<std::pair<std::string_view, bool>> references) {
    bool all = true;
    // The loop goes on after a gap, so one start reports every unset reference and not just the
    // first.
    for (const auto& [name, set] : references) {
        if (set) continue;
        ReportMissing(device, name, "the device does nothing");
        all = false;
    }
    return all;
}

// The player found here is written back to the caller's reference, so the lookup is repeated only
// while that reference is empty. Without a player the answer is false, which also makes a touch
// device hide a button it had shown.
bool InReach(const Transform& reference, Ref<Transform>& player, float userDistance) {
    if (!player) player = PlayerCharacter();
    const Transform* character = player.Get();
    return character && glm::distance(reference.position(), character->position()) <= userDistance;
}

Object* InteractionButton() {
    ControlSetup* board = ControlSetup::setup.Get();
    return board ? board->InteractionButton.Get() : nullptr;
}

bool KeyWentDown(const World& world) {
    const InputState* input = world.service<InputState>();
    return input && input->GetKeyDown(kInteractKey);
}

Press CheckInteraction(bool inReach, bool isMobile, bool& mobileButtonOpen, Object* touchButton, Object* prompt,
                       const Transform* lookAt, bool keyWentDown) {
    if (isMobile) {
        // Only on the transitions: a button something else hid stays hidden while the player stays.
        if (inReach != mobileButtonOpen) {
            // The state is recorded even when there is no button to show, so a button that turns
            // up later is first shown on the next entry into reach.
            mobileButtonOpen = inReach;
            if (touchButton) touchButton->SetActive(inReach);
        }
        // This is a level, not an edge: a held button gives Touch on every check, so a caller that
        // must act once needs its own gate, as Lever has with its resting handle.
        const ControlSetup* board = ControlSetup::setup.Get();
        return inReach && board && board->InteractionButtonDown ? Press::Touch : Press::None;
    }
    if (!inReach) {
        if (prompt) prompt->SetActive(false);
        return Press::None;
    }
    if (prompt) {
        if (!prompt->activeSelf()) prompt->SetActive(true);
        if (lookAt) prompt->transform().LookAt(*lookAt);
    }
    return keyWentDown ? Press::Key : Press::None;
}

// A press that Take has already used in this frame must not be kept as well, or a later physics
// step would act on it a second time.
void StepKeyPress::Keep(const World& world) {
    if (KeyWentDown(world) && takenFrame_ != world.time().frameCount()) kept_ = true;
}

// Pressed in frame 10 without a step, E is kept, and the first step of frame 11 returns true and
// clears it. Pressed in frame 10 with two steps, the first returns true and stores 10, and the
// second finds the same frame and nothing kept, so it returns false.
bool StepKeyPress::Take(const World& world) {
    const int64_t frame = world.time().frameCount();
    if (KeyWentDown(world) && takenFrame_ != frame) {
        takenFrame_ = frame;
        kept_ = false;
        return true;
    }
    const bool kept = kept_;
    kept_ = false;
    return kept;
}

void ShowRed(Animator* handle) {
    if (handle) handle->SetBool("playRed", true);
}

void ShowGreen(Animator* handle) {
    if (!handle) return;
    handle->SetBool("playRed", false);
    handle->SetBool("playGreen", true);
}

void ShowReach(Animator* handle, bool inReach) {
    if (handle) handle->SetBool("play", inReach);
}

// Each call adds another source, so call it once per ground. Without a manager the source has no
// clip or mixer group from here, but its other settings still apply.
AudioSource& AddSlideSound(Object& ground, float pitch) {
    AudioSource& source = ground.AddComponent<AudioSource>();
    if (const GameManager* manager = GameManager::manager.Get()) {
        source.clip = manager->woodSlideClip;
        source.outputAudioMixerGroup = manager->sfxGroup;
    }
    source.playOnAwake = false;
    source.loop = true;
    source.spatialBlend = 1;
    source.pitch = pitch;
    return source;
}

// Callers may state the wanted condition every frame, because Play and Stop are reached only when
// it changes.
void KeepPlaying(AudioSource* source, bool playing) {
    if (!source || source->isPlaying() == playing) return;
    if (playing)
        source->Play();
    else
        source->Stop();
}

void PlaceEffect(World& world, const Template& particle, vec3 at) {
    if (particle) world.Instantiate(particle, at, kIdentity);
}

}  // namespace kw
