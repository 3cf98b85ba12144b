/*
 * Sets the local rotation from a sine of the game time every frame, replacing whatever angles the
 * element had on all three axes.
 */
#include "game/presentation/UIShakeEffect.h"

#include <cmath>

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"

namespace kw {

void UIShakeEffect::Reflect(TypeBuilder<UIShakeEffect>& t) {
    t.Field("shakeSpeed", &UIShakeEffect::shakeSpeed).Field("shakeAmount", &UIShakeEffect::shakeAmount);
}

void UIShakeEffect::Update() {
    const float t = float(world().time().time());
    transform().SetLocalEulerAngles({0, 0, std::sin(t * shakeSpeed) * shakeAmount});
}

}  // namespace kw
