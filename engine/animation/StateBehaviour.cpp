/*
 * Holds each registered type in its own heap allocation under its name, so a pointer returned by
 * Find survives later additions to the map.
 */
#include "engine/animation/StateBehaviour.h"

namespace kw {

StateBehaviourRegistry& StateBehaviourRegistry::Get() {
    static StateBehaviourRegistry registry;
    return registry;
}

void StateBehaviourRegistry::Add(StateBehaviourType type) {
    // Replaced in place: loaded controllers keep pointing at the entry.
    auto& slot = types_[type.name];
    if (slot)
        *slot = std::move(type);
    else
        slot = std::make_unique<StateBehaviourType>(std::move(type));
}

const StateBehaviourType* StateBehaviourRegistry::Find(std::string_view name) const {
    // The map is keyed by std::string, so the view is copied for the lookup.
    auto it = types_.find(std::string(name));
    return it == types_.end() ? nullptr : it->second.get();
}

}  // namespace kw
