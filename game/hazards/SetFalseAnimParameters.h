#pragma once
// The animator state behaviour of the self-repeating traps: entering its state clears the
// animator bool "play" and asks the AnimatorWarden on the animator's object for the next pulse.
// An animator without one is reported once, and its trap stops there.
#include "engine/animation/StateBehaviour.h"

namespace kw {

class SetFalseAnimParameters : public StateBehaviour {
public:
    void OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int layerIndex) override;
};

}  // namespace kw
