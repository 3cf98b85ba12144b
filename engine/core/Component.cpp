/*
 * Forwards transform and world lookups to the owning object, which must be set; DisplayName copes
 * without one, giving "Component on ?".
 */
#include "engine/core/Component.h"

#include "engine/core/Object.h"
#include "engine/core/TypeInfo.h"

namespace kw {

Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }

std::string Component::DisplayName() const {
    return std::string(type_ ? type_->name : "Component") + " on " + (object_ ? object_->Path() : "?");
}

}  // namespace kw
