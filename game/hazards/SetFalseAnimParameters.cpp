/*
 * Ends one pulse of a trap on state entry and hands the timing of the next to the warden found
 * through the animator.
 */
#include "game/hazards/SetFalseAnimParameters.h"

#include "engine/animation/Animator.h"
#include "engine/core/MissingReference.h"
#include "game/hazards/AnimatorWarden.h"

namespace kw {

void SetFalseAnimParameters::OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
    // Cleared before WaitVoid is called, so that a "play" set from there on is not wiped by this
    // entry.
    animator.SetBool("play", false);
    if (AnimatorWarden* warden = animator.GetComponent<AnimatorWarden>())
        warden->WaitVoid();
    else
        ReportMisconfigured(animator,
                            "its states carry SetFalseAnimParameters but no AnimatorWarden is beside it; "
                            "the trap stops");
}

}  // namespace kw
