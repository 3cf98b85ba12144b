#pragma once
// A numbered block the player carries with the touch hold button, at most one at a time, and sets
// into the slot of its number: put down within 2 of that slot it locks there for good (kinematic,
// 1.5 above the slot, this component disabled); anywhere else, or with no slot of its number, it is
// dropped where it is. Checked every physics step once set up after the end of the first frame.
#include "engine/core/Reflect.h"
#include "game/common/LostHeartRelease.h"
#include "game/mechanisms/Interaction.h"

namespace kw {

class AudioSource;
class ParticleSystem;
class PlayerBlockSystem;
class Rigidbody;

class blockType : public Behaviour, public ReachDevice, public LostHeartRelease {
public:
    KW_COMPONENT(blockType, Behaviour)

    static constexpr float kMass = 50;       // the block's body mass, set at setup
    static constexpr float kHideMargin = 2;  // the button is hidden only this far beyond reach

    int blockNumber = 0;                 // matched against the slots' triggerNumber
    Ref<Transform> player;               // the player character, read at setup
    Ref<PlayerBlockSystem> playerBlock;  // the character's block register
    Ref<Transform> trigger;              // the slot of the same number; unset when there is none
    float UserDistance = 1.5f;           // reach radius
    bool mobileButtonOpen = false;       // this block has shown the hold button
    bool playerConnect = false;          // this block is being carried
    bool start = false;                  // setup finished
    Ref<AudioSource> audioSource;        // the carry sound
    Ref<ParticleSystem> particle;        // the block effect (a copy of the shared template under the block)
    float distance = 0;                  // to the player, in the last physics step
    bool run = false;                    // a pick-up or put-down is in progress

    void Start() override;
    void FixedUpdate() override;
    void OnEnable() override { ListReach(world(), true); }
    void OnDisable() override { ListReach(world(), false); }
    bool ReachSphere(vec3& centre, float& radius) const override;

    // The character lost a heart while carrying this block: it is let go where it is, as a dropped
    // block, with no animation and no change of sound or effect.
    void ReleaseOnLostHeart() override;

    // For keyway --check: block numbers that no slot of the block's level carries.
    static void CheckPlaced(const PlacedComponents& placed, const PlacedWarning& warn);

    static void Reflect(TypeBuilder<blockType>& t);

private:
    Routine SetUp();
    Routine Carry();
    void PickUp();
    void PutDown();
    // Carried out of the register's view: not carried, nothing held.
    void Unregister();
};

}  // namespace kw
