#pragma once
// A placeholder button of the scenery: it holds a sound source and does nothing.
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"

namespace kw {

class TrainButton : public Behaviour {
public:
    KW_COMPONENT(TrainButton, Behaviour)

    Ref<AudioSource> audioSource;  // kept for the scene; no code plays it

    static void Reflect(TypeBuilder<TrainButton>& t);
};

}  // namespace kw
