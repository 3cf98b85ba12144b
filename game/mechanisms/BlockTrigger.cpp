/*
 * Keeps one flag telling whether a block of the slot's number is inside, and looks through placed
 * scenes for slots that clash. Entry and exit pass through the same number test, so a block of
 * another number changes nothing either way.
 */
#include "game/mechanisms/BlockTrigger.h"

#include "engine/core/TypeBuilder.h"
#include "engine/physics/Collider.h"
#include "game/common/Level.h"
#include "game/mechanisms/blockType.h"

namespace kw {

void BlockTrigger::Reflect(TypeBuilder<BlockTrigger>& t) {
    t.Field("triggerNumber", &BlockTrigger::triggerNumber)
        .Field("trigger", &BlockTrigger::trigger)
        .PlacedWarnings(&BlockTrigger::CheckPlaced);
}

bool BlockTrigger::OfThisNumber(const Collider& other) const {
    // Searches the collider's own object only: a collider on a child of the block's object does
    // not match.
    const blockType* block = other.object().GetComponent<blockType>();
    return block && block->blockNumber == triggerNumber;
}

void BlockTrigger::OnTriggerEnter(Collider& other) {
    if (OfThisNumber(other)) trigger = true;
}

void BlockTrigger::OnTriggerExit(Collider& other) {
    if (OfThisNumber(other)) trigger = false;
}

bool BlockTrigger::SameLevel(const Component& a, const Component& b) {
    return a.object().GetComponentInParent<Level>() == b.object().GetComponentInParent<Level>();
}

void BlockTrigger::CheckPlaced(const PlacedComponents& placed, const PlacedWarning& warn) {
    std::vector<const BlockTrigger*> slots;
    for (const Component* c : placed)
        if (auto* slot = dynamic_cast<const BlockTrigger*>(c)) slots.push_back(slot);
    // Each slot is compared with those before it, so a clash is reported on the later slot. Three
    // slots numbered 4 in one level give two warnings, both naming the first slot.
    for (size_t i = 0; i < slots.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (slots[j]->triggerNumber == slots[i]->triggerNumber && SameLevel(*slots[j], *slots[i])) {
                warn(*slots[i], "slot number " + std::to_string(slots[i]->triggerNumber) + " is also used by " +
                                    slots[j]->object().DisplayName() +
                                    ": a block of that number is set into only one of them");
                // One clash is enough for a slot; without the break the third of three equal slots
                // would be warned about twice.
                break;
            }
}

}  // namespace kw
