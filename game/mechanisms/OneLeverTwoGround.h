#pragma once
// One handle, worked with the key E only, and two grounds that travel together along the first
// one's forward axis between the left stop (its local x 0) and the right stop (GroundRightPos).
// Each throw sends both to the other stop; the checks and the travel run on the physics step.
#include "engine/core/Reflect.h"
#include "game/mechanisms/Interaction.h"

namespace kw {

class Animator;

class OneLeverTwoGround : public Behaviour, public ReachDevice {
public:
    KW_COMPONENT(OneLeverTwoGround, Behaviour)

    Ref<Transform> lever;           // the handle; also the reference point for reach
    Ref<Transform> ground1;         // decides the stops (local x) and the direction (forward)
    Ref<Transform> ground2;         // moved by the same displacement as ground1
    float pivot = -1;               // handle swing factor (x 90 degrees)
    float Speed = 2;                // ground speed, world units per second
    bool LeverLeft = true;          // the grounds travel to (or rest at) the left stop
    bool LeverKey = false;          // a handle stroke is in progress
    float GroundRightPos = -12.8f;  // the right stop, as ground1's local x
    float UserDistance = 1;         // reach radius
    Ref<Animator> leverAnim;        // its bool "play" follows reach
    Ref<Transform> player;          // the player character
    float input = 0;                // stroke progress in [0, 1]; 0 while no stroke runs

    void Start() override;
    void Update() override { keyPress_.Keep(world()); }
    void FixedUpdate() override;
    void OnEnable() override { ListReach(world(), true); }
    void OnDisable() override { ListReach(world(), false); }
    bool ReachSphere(vec3& centre, float& radius) const override;

    static void Reflect(TypeBuilder<OneLeverTwoGround>& t);

private:
    // One step of the handle stroke; its last step ends it and flips LeverLeft.
    void Stroke(float dt);
    void Travel(float dt);

    StepKeyPress keyPress_;
    bool ready_ = false;  // every reference the device needs is set
};

}  // namespace kw
