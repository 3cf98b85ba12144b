#pragma once
// A slot for the numbered blocks: `trigger` is set while a block of the slot's number is inside the
// slot's trigger volume (the last such block to enter or leave decides). The three-slot door reads it.
#include "engine/core/Reflect.h"

namespace kw {

class Collider;

class BlockTrigger : public Behaviour {
public:
    KW_COMPONENT(BlockTrigger, Behaviour)

    int triggerNumber = 0;  // the slot's number
    bool trigger = false;   // a block of this number is inside the slot's volume

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    // The two components are in one level: under the same nearest Level, or both outside any.
    // Blocks and slots are matched within a level, as only the level in play is active.
    static bool SameLevel(const Component& a, const Component& b);
    // For keyway --check: slot numbers that two slots of one level share.
    static void CheckPlaced(const PlacedComponents& placed, const PlacedWarning& warn);

    static void Reflect(TypeBuilder<BlockTrigger>& t);

private:
    bool OfThisNumber(const Collider& other) const;
};

}  // namespace kw
