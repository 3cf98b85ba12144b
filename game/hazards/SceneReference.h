#pragma once
// Scene references that a component cannot work without: a missing one is a configuration error
// of the scene, reported once with the component's object path and the field's name.
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace kw {

// True when present; otherwise logs "<Type> on <path>: <field> is not set" and returns false.
inline bool RequireReference(const Component& owner, bool present, std::string_view field) {
    if (!present) LogError(owner.DisplayName() + ": " + std::string(field) + " is not set");
    return present;
}

}  // namespace kw
