/*
 * Gives each tracked target a slot and generation in one shared table, which weak references
 * compare to detect death. Retire must precede destruction: the base destructor can no longer
 * reach the derived DisplayName.
 */
#include "engine/core/Ref.h"

#include <vector>

namespace kw {
namespace {
struct LivenessTable {
    std::vector<uint32_t> generations;
    std::vector<std::string> deadNames;  // name of the slot's last owner, written when it died
    std::vector<uint32_t> freeSlots;
};
LivenessTable& Table() {
    static LivenessTable table;
    return table;
}
}  // namespace

Tracked::Tracked() {
    LivenessTable& t = Table();
    if (!t.freeSlots.empty()) {
        slot_ = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        slot_ = uint32_t(t.generations.size());
        // Starting at 1 keeps an empty Ref, whose slot and generation are 0, from matching slot 0.
        t.generations.push_back(1);
        t.deadNames.emplace_back();
    }
    generation_ = t.generations[slot_];
}

Tracked::~Tracked() {
    LivenessTable& t = Table();
    // Moving from 1 to 2 makes old refs fail before the slot is reused.
    t.generations[slot_] = generation_ + 1;
    t.freeSlots.push_back(slot_);
}

void Tracked::Retire() const { Table().deadNames[slot_] = DisplayName(); }

bool Tracked::IsAlive(uint32_t slot, uint32_t generation) {
    const LivenessTable& t = Table();
    return slot < t.generations.size() && t.generations[slot] == generation;
}

std::string Tracked::DeadName(uint32_t slot, uint32_t generation) {
    const LivenessTable& t = Table();
    // A generation 1 ref finds its name while the slot is at 2; at 3 the name is a later owner's.
    if (slot < t.generations.size() && t.generations[slot] == generation + 1) return t.deadNames[slot];
    return {};
}

[[noreturn]] void ThrowDeadReference(uint32_t slot, uint32_t generation, bool everSet) {
    if (!everSet) throw DeadReference("reference is empty");
    std::string name = Tracked::DeadName(slot, generation);
    throw DeadReference(name.empty() ? "reference to a destroyed object" : "reference to destroyed " + name);
}

}  // namespace kw
