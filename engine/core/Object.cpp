/*
 * Holds an object's own state and leaves wider effects, attaching components and refreshing
 * activity, to its world.
 */
#include "engine/core/Object.h"

#include "engine/core/Reflect.h"
#include "engine/core/World.h"

namespace kw {

Object::Object(World& world, std::string name) : world_(&world), name_(std::move(name)) {
    // The transform lives outside components_, so it is wired here, not through Attach.
    transform_.object_ = this;
    transform_.type_ = &Registry::Get().Of<Transform>();
}

Object::~Object() = default;

void Object::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // Until the object is built, only the flag changes.
    if (built_) world_->RefreshActive(*this);
}

std::string Object::Path() const {
    std::string path;
    // Walking upward means prepending: "/Name" becomes "/Child/Name", then "/Root/Child/Name".
    for (const Transform* t = &transform_; t; t = t->parent()) path = "/" + t->object().name_ + path;
    return path;
}

Component& Object::Attach(std::unique_ptr<Component> c, const TypeInfo& type) {
    return world_->AttachComponent(*this, std::move(c), type);
}

Component* Object::AddComponent(const TypeInfo& type) {
    // A type without a factory, such as an abstract one, gives nullptr.
    if (!type.create || type.cppType == typeid(Transform)) return nullptr;
    return &Attach(type.create(), type);
}

Component* Object::GetComponent(const TypeInfo& type) const {
    if (type.cppType == typeid(Transform)) return const_cast<Transform*>(&transform_);
    for (const auto& c : components_)
        if (!c->IsDestroying() && c->type().IsA(type)) return c.get();
    return nullptr;
}

}  // namespace kw
