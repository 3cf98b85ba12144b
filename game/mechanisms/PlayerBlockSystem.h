#pragma once
// The character's block register: which numbered block it carries (at most one) and which block
// last showed the hold button. Registered in `player` when created.
#include "engine/core/Reflect.h"

namespace kw {

class PlayerBlockSystem : public Behaviour {
public:
    KW_COMPONENT(PlayerBlockSystem, Behaviour)

    static inline Ref<PlayerBlockSystem> player;  // the registered register

    bool isBlockHold = false;  // the character carries a block
    int holdBlockID = -1;      // number of the carried block, -1 for none
    int nearBlockID = -1;      // number of the block that last showed the hold button, -1 for none

    void Awake() override;

    static void Reflect(TypeBuilder<PlayerBlockSystem>& t);
};

}  // namespace kw
