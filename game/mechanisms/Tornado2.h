#pragma once
// A wind that sweeps along its parent's local x axis from 0 to `EndPos` and back at `Speed` units
// per second of frame time and blows all the time: at each end it only stands still for
// `WaitTime` seconds. Its sound loops from the start.
#include "engine/core/Reflect.h"
#include "engine/render/ParticleSystem.h"

namespace kw {

class Tornado2 : public Behaviour {
public:
    KW_COMPONENT(Tornado2, Behaviour)

    Ref<Object> wind;           // the wind object that moves
    float EndPos = -5;          // the far end, as the wind's local x
    float Speed = 1;            // units per second
    float WaitTime = 3;         // pause at each end, seconds
    float dir = 1;              // 1: toward EndPos; -1: back toward 0
    Ref<ParticleSystem> windP;  // the wind's effect
    Ref<Transform> windT;       // the transform of wind
    bool play = false;          // the wind is moving

    void Start() override;
    void Update() override;
    // Waits WaitTime, then moves on.
    Routine Pause();

    static void Reflect(TypeBuilder<Tornado2>& t);
};

}  // namespace kw
