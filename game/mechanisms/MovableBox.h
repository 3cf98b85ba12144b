#pragma once
// A physics box the player picks up with the touch hold button, carries at the character's hold
// point and puts down again: within 2 of its target spot it is set onto the spot (upright, 1.5
// above it, with its effect and sound), anywhere else it is released where it is. Checked every
// physics step once set up at the end of the first frame; while the hold button is kept pressed
// in reach it acts once a second.
#include "engine/core/Reflect.h"
#include "game/mechanisms/Interaction.h"

namespace kw {

class AudioSource;
class ParticleSystem;
class Rigidbody;

class MovableBox : public Behaviour, public ReachDevice {
public:
    KW_COMPONENT(MovableBox, Behaviour)

    static constexpr float kLockout = 1;  // seconds after a pick-up or put-down before the next
    static constexpr float kAddedMass = 50;

    float UserDistance = 1.5f;      // reach radius
    Ref<Transform> player;          // the player character, read at the end of the first frame
    Ref<Transform> trigger;         // the box's target spot
    bool start = false;             // setup finished; nothing runs before
    Ref<AudioSource> audioSource;   // the carry sound, on the box
    Ref<ParticleSystem> particle;   // the box effect, a copy of the shared template under the box
    float distance = 0;             // to the player, in the last physics step
    bool mobileButtonOpen = false;  // this box has shown the hold button
    bool playerConnect = false;     // the box is being carried
    bool run = false;               // a pick-up or put-down is in progress (the lockout)

    void Start() override;
    void FixedUpdate() override;
    void OnEnable() override { ListReach(world(), true); }
    void OnDisable() override { ListReach(world(), false); }
    bool ReachSphere(vec3& centre, float& radius) const override;

    static void Reflect(TypeBuilder<MovableBox>& t);

private:
    Routine SetUp();
    Routine Carry();
    void PickUp();
    void PutDown();
    // The box's body, added with kAddedMass when it has none.
    Rigidbody& Body();
};

}  // namespace kw
