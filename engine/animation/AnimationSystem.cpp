/*
 * Keeps the animators in joining order and steps them once per pass. Each animator stores its
 * system and its index in the list, and Add, Remove and Compact keep the two sides in agreement.
 * Leaving only nulls the slot, so a running pass keeps its indices; Compact closes the gaps before
 * or after the pass.
 */
#include "engine/animation/AnimationSystem.h"

#include "engine/animation/Animator.h"
#include "engine/core/World.h"

namespace kw {

AnimationSystem::AnimationSystem(World& world) : world_(world) {
    world_.SetService<AnimationSystem>(this);
    std::vector<Animator*> existing;
    world_.FindAll<Animator>(existing);
    for (Animator* a : existing)
        if (a->isActiveAndEnabled() && !a->IsDestroying()) Add(*a);
}

AnimationSystem::~AnimationSystem() {
    // Animators may outlive the system, so their back pointers are cleared to keep their later
    // Remove calls away from it.
    for (Animator* a : animators_)
        if (a) {
            a->system_ = nullptr;
            a->systemIndex_ = -1;
        }
    if (world_.service<AnimationSystem>() == this) world_.SetService<AnimationSystem>(nullptr);
}

void AnimationSystem::Advance() { Advance(world_.time().deltaTime()); }

void AnimationSystem::Advance(float deltaTime) {
    // A nested call would step animators twice and could compact the list under the outer loop.
    if (advancing_) return;
    if (holes_ > 0) Compact();  // the ones that left since the last pass
    advancing_ = true;
    // Animators that join during the pass (enabled by a state behaviour) wait for the next one.
    const size_t count = animators_.size();
    // Goes by index because an Add during the pass may reallocate the vector.
    for (size_t i = 0; i < count; ++i) {
        Animator* a = animators_[i];
        if (!a || !a->isActiveAndEnabled() || a->IsDestroying()) continue;
        try {
            a->Advance(deltaTime);
        } catch (const std::exception& e) {
            LogError(a->DisplayName() + " failed to advance: " + e.what());
        }
    }
    advancing_ = false;
    if (holes_ > 0) Compact();
}

void AnimationSystem::Add(Animator& a) {
    if (a.system_ == this) return;
    if (a.system_) a.system_->Remove(a);
    a.system_ = this;
    a.systemIndex_ = int(animators_.size());
    animators_.push_back(&a);
}

void AnimationSystem::Remove(Animator& a) {
    if (a.system_ != this) return;
    size_t i = size_t(a.systemIndex_);
    // The stored index makes leaving constant time, without a search.
    if (i < animators_.size() && animators_[i] == &a) {
        animators_[i] = nullptr;
        ++holes_;
    }
    a.system_ = nullptr;
    a.systemIndex_ = -1;
}

void AnimationSystem::Compact() {
    size_t out = 0;
    for (Animator* a : animators_)
        if (a) {
            a->systemIndex_ = int(out);
            animators_[out++] = a;
        }
    animators_.resize(out);
    holes_ = 0;
}

void RegisterAnimationTypes() { Registry::Get().Of<Animator>(); }

}  // namespace kw
