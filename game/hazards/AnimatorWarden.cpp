/*
 * Sets the animator's "play" flag after a real-time delay, once for each WaitVoid call, and plays
 * the trap sound with it. Awake has to find the animator and make the sound source first.
 */
#include "game/hazards/AnimatorWarden.h"

#include "engine/animation/Animator.h"
#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "game/hazards/HazardResources.h"

namespace kw {

void AnimatorWarden::Reflect(TypeBuilder<AnimatorWarden>& t) {
    t.Field("animator", &AnimatorWarden::animator)
        .Field("waitTime", &AnimatorWarden::waitTime)
        .Field("audioSource", &AnimatorWarden::audioSource)
        .Field("count", &AnimatorWarden::count)
        .Method("WaitVoid", &AnimatorWarden::WaitVoid);
}

void AnimatorWarden::Awake() {
    constexpr std::string_view kStops = "the trap stops";
    animator = GetComponent<Animator>();
    if (!animator) return ReportMissing(*this, "animator (an Animator on the same object)", kStops);
    const GameManager* manager = LevelManager(*this, kStops);
    if (!manager) return;
    Transform* child = transform().Find("audioSource");  // a direct child only
    Object& speaker = child ? child->object() : object();
    audioSource = AddHazardSound(speaker, *manager, manager->trapClip, 0.75f);
}

void AnimatorWarden::WaitVoid() {
    // Awake makes the source last, so its presence also means the animator and level manager were
    // found.
    if (audioSource) StartRoutine(Pulse());  // set up at creation
}

Routine AnimatorWarden::Pulse() {
    co_await RealSeconds(waitTime);
    if (Animator* a = animator.Get()) a->SetBool("play", true);
    // The count goes from 0 to 1 on the first pulse, without sound. From the second on it is 1
    // here, is reset to 0 and raised to 1 again, so each of those pulses sounds.
    if (count == 1) {
        if (audioSource) audioSource->Play();
        count = 0;
    }
    ++count;
}

}  // namespace kw
