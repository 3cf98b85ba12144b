// An animator controller file (or an override controller) loaded as an Animator's controller is, beside the real
// controllers so the clips it names resolve.
#include "engine/animation/AnimatorController.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"

namespace kw::fuzz {

int FuzzAnimator(const uint8_t* data, size_t size) {
    LoadInputAs<AnimatorController>("animators/fuzz-input.json", data, size);
    return 0;
}

}  // namespace kw::fuzz
