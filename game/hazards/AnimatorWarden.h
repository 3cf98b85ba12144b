#pragma once
// The self-repeating animated trap: each state of the animator beside it that carries
// SetFalseAnimParameters clears "play" on entry and calls WaitVoid, which sets "play" again
// waitTime seconds of real time later, so the trap steps from state to state for ever. Every pulse
// but the first plays the shared trap sound, from a direct child named "audioSource" if there is
// one, else from this object.
#include "engine/core/Reflect.h"

namespace kw {

class Animator;
class AudioSource;

class AnimatorWarden : public Behaviour {
public:
    KW_COMPONENT(AnimatorWarden, Behaviour)

    Ref<Animator> animator;        // the animator on this object, found at creation
    float waitTime = 1;            // real seconds from a state's entry to the next "play"
    Ref<AudioSource> audioSource;  // plays the trap sound; made at creation
    int count = 0;                 // pulse counter that mutes the first pulse

    void Awake() override;
    // Starts one delayed pulse.
    void WaitVoid();

    static void Reflect(TypeBuilder<AnimatorWarden>& t);

private:
    Routine Pulse();
};

}  // namespace kw
