#pragma once
// A wind that sweeps along its parent's local x axis from 0 to `EndPos` and back, blowing only
// while it sweeps: at each end its effect, sound and collider go off for `WaitTime` seconds. Each
// frame it moves by the physics step length times `Speed`, not by the frame time, so its speed
// follows the frame rate. The first sweep is silent; the sound starts with the first return.
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"

namespace kw {

class Tornado : public Behaviour {
public:
    KW_COMPONENT(Tornado, Behaviour)

    Ref<Object> wind;              // the wind object that moves
    float EndPos = -5;             // the far end, as the wind's local x
    float Speed = 1;               // sweep speed factor
    float WaitTime = 3;            // pause at each end, seconds
    Ref<BoxCollider> collider;     // the box collider on wind; off while the wind is
    Ref<ParticleSystem> windP;     // the wind's effect
    Ref<Transform> windT;          // the transform of wind
    Ref<AudioSource> audioSource;  // the wind sound, built on wind
    bool play = false;             // the wind is sweeping
    bool reverse = false;          // false: toward EndPos; true: back toward 0

    void Start() override;
    void Update() override;
    // Turns the sweep round, waits WaitTime and switches the wind on again.
    Routine Pause();

    static void Reflect(TypeBuilder<Tornado>& t);
};

}  // namespace kw
