#pragma once
// Steps every enabled Animator of a world once per frame. The frame loop calls Advance at its
// animator step (after Update, before LateUpdate):
//
//   AnimationSystem animation(world);
//   loop.animatorHooks.push_back([&] { animation.Advance(); });
//
// The system registers itself as the world's service for as long as it lives (make it after the
// world and end it before); animators join it when they are enabled (and the ones already enabled
// when it is made), and leave when disabled or destroyed. They advance in the order they joined.
#include <cstddef>
#include <vector>

namespace kw {

class Animator;
class World;

class AnimationSystem {
public:
    explicit AnimationSystem(World& world);
    ~AnimationSystem();
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    // Every enabled animator, by the frame's scaled delta time.
    void Advance();
    void Advance(float deltaTime);

    size_t animatorCount() const { return animators_.size() - holes_; }

private:
    friend class Animator;
    void Add(Animator& a);
    void Remove(Animator& a);
    void Compact();

    World& world_;
    std::vector<Animator*> animators_;  // null where one left during an Advance
    size_t holes_ = 0;
    bool advancing_ = false;
};

// Registers the module's component types with the registry, so scene files can name them.
void RegisterAnimationTypes();

}  // namespace kw
