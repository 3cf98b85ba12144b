#pragma once
// The end-of-course marker: remembers that the player (an object on the layer "Player") has entered
// its volume. Read by EndZone; never reset.
#include "engine/core/Reflect.h"

namespace kw {

class EndTrigger : public Behaviour {
public:
    KW_COMPONENT(EndTrigger, Behaviour)

    bool reachedTheEnd = false;

    void OnTriggerEnter(Collider& other) override;

    static void Reflect(TypeBuilder<EndTrigger>& t);
};

}  // namespace kw
