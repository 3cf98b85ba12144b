#pragma once
// A wall that slides open along its local x while an object tagged "Key" is inside the trigger
// volume of this object and slides shut when it leaves, easing toward the stop each physics step.
// A marker effect (a copy of the level manager's cube effect) shows while it is shut, and a burst
// plays whenever it starts to open or to close. Keys are not counted: the first to leave shuts it.
#include "engine/core/Reflect.h"

namespace kw {

class ParticleSystem;

class ActionWall : public Behaviour {
public:
    KW_COMPONENT(ActionWall, Behaviour)

    Ref<Transform> door;               // the sliding wall
    float speed = 10;                  // easing rate per second toward the stop
    bool isTriger = false;             // a "Key" object is inside: the wall is open
    float OpenPos = -48;               // local x of the open wall
    float ClosePos = -51;              // local x of the shut wall
    vec3 _closePos{0, 0, 0};           // the shut position, set at start
    vec3 _openPos{0, 0, 0};            // the open position, set at start
    Ref<ParticleSystem> particle;      // the marker effect, made at start
    Ref<ParticleSystem> doorParticle;  // the burst of each start to open or close

    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    static void Reflect(TypeBuilder<ActionWall>& t);

private:
    bool ready_ = false;  // every reference the wall needs was there at start
};

}  // namespace kw
