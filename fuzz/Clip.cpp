// An animation clip file loaded as an asset.
#include "engine/animation/AnimationClip.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"

namespace kw::fuzz {

int FuzzClip(const uint8_t* data, size_t size) {
    LoadInputAs<AnimationClip>("animators/clips/fuzz-input.json", data, size);
    return 0;
}

}  // namespace kw::fuzz
