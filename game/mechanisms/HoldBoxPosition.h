#pragma once
// Marks the character's hold point: a carried box or block is held at this object's origin. The
// first one found depth-first in the character's hierarchy is used.
#include "engine/core/Reflect.h"

namespace kw {

class HoldBoxPosition : public Behaviour {
public:
    KW_COMPONENT(HoldBoxPosition, Behaviour)
};

}  // namespace kw
