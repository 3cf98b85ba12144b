#pragma once
// An object that vanishes when the player touches it: it leaves a copy of its effect template
// at its place and is destroyed at the end of the frame.
#include "engine/core/Reflect.h"

namespace kw {

class yokOl : public Behaviour {
public:
    KW_COMPONENT(yokOl, Behaviour)

    Template particle;  // the effect left behind

    void OnTriggerEnter(Collider& other) override;

    static void Reflect(TypeBuilder<yokOl>& t);
};

}  // namespace kw
