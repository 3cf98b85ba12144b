#pragma once
// A clickable object: a pointer going down on its collider (through the event system's physics
// ray) runs the scene's actions of brambleEvent in their order.
#include "engine/core/Event.h"
#include "engine/core/Reflect.h"

namespace kw {

class ObjectButton : public Behaviour {
public:
    KW_COMPONENT(ObjectButton, Behaviour)

    Event<> brambleEvent;  // the actions run on each press

    void OnPointerDown(const PointerEvent& event) override;

    static void Reflect(TypeBuilder<ObjectButton>& t);
};

}  // namespace kw
