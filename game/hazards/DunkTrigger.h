#pragma once
// The hoop: anything on the layer "Ball" entering its volume plays the sliding door's "slideOpen"
// state and the hoop's sound, on every entry. Other layers are ignored whatever their tag.
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"

namespace kw {

class DunkTrigger : public Behaviour {
public:
    KW_COMPONENT(DunkTrigger, Behaviour)

    Ref<Animator> slideDoor;       // the sliding door; its controller has the state "slideOpen"
    Ref<AudioSource> audioSource;  // the hoop's sound, set up in the scene

    void OnTriggerEnter(Collider& other) override;

    static void Reflect(TypeBuilder<DunkTrigger>& t);
};

}  // namespace kw
