/*
 * Alternates a display model between random idle animations and easing back to rest. The Idle
 * routine sets b while an animation has its time, and Update leaves the transform alone until b
 * clears.
 */
#include "game/flow/MenuCharControl.h"

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"

namespace kw {

void MenuCharControl::Reflect(TypeBuilder<MenuCharControl>& t) {
    t.Field("animator", &MenuCharControl::animator)
        .Field("trigers", &MenuCharControl::trigers)
        .Field("b", &MenuCharControl::b)
        .Field("i", &MenuCharControl::i);
}

namespace {
constexpr int kShortestPause = 3, kLongestPause = 9;  // whole seconds between idle animations
constexpr float kFirstIdleLength = 3, kOtherIdleLength = 5;
}  // namespace

void MenuCharControl::Start() {
    animator = object().GetComponentInChildren<Animator>(true);
    StartRoutine(Idle());
}

Routine MenuCharControl::Idle() {
    while (true) {
        // The upper bound of Range is exclusive, so the added 1 lets a 9-second pause occur.
        co_await Seconds(float(world().random().Range(kShortestPause, kLongestPause + 1)));
        if (!trigers.empty()) {
            i = world().random().Range(0, int(trigers.size()));
            if (animator) animator->SetTrigger(trigers[i]);
        }
        b = true;
        // Trigger 0 gets 3 seconds, the others 5.
        co_await Seconds(i == 0 ? kFirstIdleLength : kOtherIdleLength);
        b = false;
    }
}

void MenuCharControl::Update() {
    if (b) return;
    float f = world().time().deltaTime();
    Transform& t = transform();
    // Each frame covers a share of the remaining distance: 2% at a 0.02 s frame.
    t.SetLocalPosition(Lerp(t.localPosition(), vec3{0, 0, 0}, f));
    t.SetLocalRotation(Slerp(t.localRotation(), kIdentity, f));
}

}  // namespace kw
