#pragma once
// A sliding door that is open while its three block slots each hold their numbered block, and
// closes when any is taken out. A routine running for the object's life moves the door toward the
// open or closed marker at animSpeed; each change of state replays the door's sound, and opening
// plays the particle.
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"
#include "engine/render/ParticleSystem.h"
#include "game/mechanisms/BlockTrigger.h"

namespace kw {

class OpenDoor : public Behaviour {
public:
    KW_COMPONENT(OpenDoor, Behaviour)

    Ref<BlockTrigger> trigger1, trigger2, trigger3;  // the three block slots
    Ref<Transform> door;                             // the sliding leaf
    Ref<Transform> doorClosed;                       // its closed position (world)
    Ref<Transform> doorOpened;                       // its open position (world)
    Ref<AudioSource> audioSource;                    // the door's sound
    float animSpeed = 2;                             // sliding speed, units per second
    bool opened = false;                             // current state
    Ref<ParticleSystem> particle;                    // plays when the door opens; may be empty

    void Start() override;
    void Update() override;

    static void Reflect(TypeBuilder<OpenDoor>& t);

private:
    Routine Slide();
    void Replay();

    bool ready_ = false;  // every reference the door needs is set
};

}  // namespace kw
