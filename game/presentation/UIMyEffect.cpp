/*
 * Drives one transform from up to four effects, applied every frame in a fixed order: position,
 * scale, rocking, spin. The first three compute their value afresh from the game time, so no error
 * builds up, while the spin adds to the angles already there. Rocking and spin both write the
 * local Euler angles, so with both on the spin adds to the angle rocking has just set.
 */
#include "game/presentation/UIMyEffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"

namespace kw {

void UIMyEffect::Reflect(TypeBuilder<UIMyEffect>& t) {
    t.Field("usePosition", &UIMyEffect::usePosition)
        .Field("posRes", &UIMyEffect::posRes)
        .Field("posSpeed", &UIMyEffect::posSpeed)
        .Field("firstPos", &UIMyEffect::firstPos)
        .Field("useScale", &UIMyEffect::useScale)
        .Field("scaleRes", &UIMyEffect::scaleRes)
        .Field("scaleClampZero", &UIMyEffect::scaleClampZero)
        .Field("useShake", &UIMyEffect::useShake)
        .Field("shakeSpeed", &UIMyEffect::shakeSpeed)
        .Field("shakeAmount", &UIMyEffect::shakeAmount)
        .Field("useRotate", &UIMyEffect::useRotate)
        .Field("rotateSpeed", &UIMyEffect::rotateSpeed)
        .Field("rotateDirection", &UIMyEffect::rotateDirection);
}

void UIMyEffect::Start() {
    firstPos = transform().localPosition().y;
    transform().SetRotation(quat(1, 0, 0, 0));
}

void UIMyEffect::Update() {
    Transform& tr = transform();
    const float t = float(world().time().time());
    if (usePosition) {
        vec3 p = tr.localPosition();
        tr.SetLocalPosition({p.x, firstPos + std::sin(t * posSpeed) * posRes, p.z});
    }
    // With scaleRes 0.25 the clamped form runs from 1 to 1.5, the other from 0.75 to 1.25 on x and
    // y with z held at 1.
    if (useScale) {
        const float s = std::sin(t);
        if (scaleClampZero)
            tr.SetLocalScale(vec3(1 + (scaleRes + s * scaleRes)));
        else
            tr.SetLocalScale({1 + scaleRes * s, 1 + scaleRes * s, 1});
    }
    if (useShake) {
        // Dividing by two pi keeps the swing well inside a positive limit: a shakeAmount of 10
        // gives about 1.6 degrees either way.
        float angle = std::cos(t * shakeSpeed) * shakeAmount / std::numbers::pi_v<float> * 0.5f;
        // Clamped the way the bounds are given; a negative amount gives an empty range, kept at its low end.
        angle = std::max(-shakeAmount, std::min(angle, shakeAmount));
        tr.SetLocalEulerAngles({0, 0, angle});
    }
    if (useRotate)
        tr.SetLocalEulerAngles(tr.localEulerAngles() + rotateDirection * (world().time().unscaledDeltaTime() * rotateSpeed));
}

}  // namespace kw
