#pragma once
// The character's set of sound sources, set in the character template. The movement controller
// loops the footsteps; the level logic plays the others.
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"

namespace kw {

class CharSound : public Behaviour {
public:
    KW_COMPONENT(CharSound, Behaviour)

    Ref<AudioSource> adimSesi;   // footsteps, looped while the character walks
    Ref<AudioSource> levelcomp;  // at the goal, after yeaSound
    Ref<AudioSource> keySound;   // a key is collected
    Ref<AudioSource> dieSound;   // fall through a hidden floor
    Ref<AudioSource> yeaSound;   // at the goal and at the course finale

    static void Reflect(TypeBuilder<CharSound>& t);
};

}  // namespace kw
