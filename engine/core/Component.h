#pragma once
// A component lives on one object and is owned by it. Components are created through
// Object::AddComponent and destroyed through World::Destroy, never by hand.
#include <string>

#include "engine/core/Ref.h"

// Names a component type and its base for the registry; see Reflect.h.
#define KW_COMPONENT(Type, BaseType)                \
    static constexpr const char* kTypeName = #Type; \
    using Base = BaseType;

namespace kw {

template <class T>
class TypeBuilder;
class Object;
class Transform;
class World;
struct TypeInfo;

class Component : public Tracked {
public:
    static constexpr const char* kTypeName = "Component";

    ~Component() override = default;

    Object& object() const { return *object_; }
    Transform& transform() const;
    World& world() const;
    const TypeInfo& type() const { return *type_; }
    // "Type on /Path/To/Object", for messages.
    std::string DisplayName() const override;
    // Set once World::Destroy has been asked for this component or its object.
    bool IsDestroying() const { return destroying_; }

    template <class T>
    T* GetComponent() const;

private:
    friend class Object;
    friend class World;
    Object* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool destroying_ = false;
};

}  // namespace kw
