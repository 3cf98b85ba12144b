#pragma once
// A multi-purpose idle animation for a screen element: bob up and down, pulse the scale, rock
// about the view axis and spin, each switched on by its flag and free to combine. The first three
// follow the game clock and stop while it is paused; the spin runs on real time and goes on.
#include "engine/core/Reflect.h"

namespace kw {

class UIMyEffect : public Behaviour {
public:
    KW_COMPONENT(UIMyEffect, Behaviour)

    bool usePosition = false;
    float posRes = 0.25f;    // bob amplitude, local units
    float posSpeed = 0.25f;  // bob angular speed, radians per second
    float firstPos = 0;      // local height at the start
    bool useScale = false;
    float scaleRes = 0.25f;       // pulse amplitude
    bool scaleClampZero = false;  // pulse only upward from 1, on all three axes
    bool useShake = false;
    float shakeSpeed = 1;   // rocking angular speed, radians per second
    float shakeAmount = 1;  // rocking limit, degrees
    bool useRotate = false;
    float rotateSpeed = 1;              // spin speed, degrees per real second
    vec3 rotateDirection{0, 0, 1};      // spin axis weights

    // Records the start height and clears the world rotation.
    void Start() override;
    void Update() override;

    static void Reflect(TypeBuilder<UIMyEffect>& t);
};

}  // namespace kw
