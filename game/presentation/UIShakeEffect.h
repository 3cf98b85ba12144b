#pragma once
// Rocks its element about the view axis: sin(t x shakeSpeed) x shakeAmount degrees, t being the
// game time, so it stops while the game is paused.
#include "engine/core/Reflect.h"

namespace kw {

class UIShakeEffect : public Behaviour {
public:
    KW_COMPONENT(UIShakeEffect, Behaviour)

    float shakeSpeed = 1;   // radians per second
    float shakeAmount = 1;  // degrees

    void Update() override;

    static void Reflect(TypeBuilder<UIShakeEffect>& t);
};

}  // namespace kw
