#pragma once
// A record kept on the touch-controls canvas: an event-system reference, a pressed flag and a
// pointer id. Nothing reads or writes it; it carries no behaviour.
#include "engine/core/Reflect.h"

namespace kw {

class EventSystem;

class MyEventSystem : public Behaviour {
public:
    KW_COMPONENT(MyEventSystem, Behaviour)

    static inline EventSystem* eventSystem = nullptr;
    bool OnDown = false;
    int pointerID = -1;

    static void Reflect(TypeBuilder<MyEventSystem>& t);
};

}  // namespace kw
