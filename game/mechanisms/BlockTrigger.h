#pragma once
// A block slot: trigger is true while the block numbered triggerNumber is inside it.
#include "engine/core/Reflect.h"

namespace kw {

class BlockTrigger : public Behaviour {
public:
    KW_COMPONENT(BlockTrigger, Behaviour)

    int triggerNumber = 0;  // the number of the block this slot takes
    bool trigger = false;   // that block is inside
};

}  // namespace kw
