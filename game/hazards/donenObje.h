#pragma once
// A rotating object: every physics step it turns about its own local axes by fixed angles (one
// Euler step, applied Z, then X, then Y). The amounts are per step, not per second: at 50 steps
// per second the default 2 degrees about Y is 100 degrees per second.
#include "engine/core/Reflect.h"

namespace kw {

class donenObje : public Behaviour {
public:
    KW_COMPONENT(donenObje, Behaviour)

    float donmeHizi = 2;  // degrees per step about the local Y axis
    float donmeX = 0;     // degrees per step about the local X axis
    float donmeZ = 0;     // degrees per step about the local Z axis

    void FixedUpdate() override;

    static void Reflect(TypeBuilder<donenObje>& t);
};

}  // namespace kw
