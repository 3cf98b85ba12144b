#pragma once
// A marker on the touch-controls canvas; it has no fields and no behaviour.
#include "engine/core/Reflect.h"

namespace kw {

class MobileDisableAutoSwitchControls : public Behaviour {
public:
    KW_COMPONENT(MobileDisableAutoSwitchControls, Behaviour)
    static void Reflect(TypeBuilder<MobileDisableAutoSwitchControls>&) {}
};

}  // namespace kw
