#pragma once
// Registering a component type. A component class names itself and its base with KW_COMPONENT and
// lists its fields and operations in a static Reflect function:
//
//   class Lever : public Behaviour {
//   public:
//       KW_COMPONENT(Lever, Behaviour)
//       Ref<Transform> t_Lever;
//       float closePos = 0;
//       void Open();
//       static void Reflect(TypeBuilder<Lever>& t);
//   };
//
// and defines it in its .cpp file, which includes engine/core/TypeBuilder.h (the field readers and
// writers, and JSON with them; headers stay without):
//
//   void Lever::Reflect(TypeBuilder<Lever>& t) {
//       t.RequiredField("t_Lever", &Lever::t_Lever).Field("closePos", &Lever::closePos).Method("Open", &Lever::Open);
//   }
//
// Field types: bool, int, float, std::string, vec2/vec3/vec4, Color, enumerations named with
// KW_ENUM_NAMES, Ref<T>, Template, Asset<T>, Event<...>, plain records, and std::vector of any
// of these. A record lists its own fields (a JSON object in files):
//
//   struct JointMotor {
//       float targetVelocity = 0, force = 0;
//       bool freeSpin = false;
//       template <class V> void Fields(V& v) { v("targetVelocity", targetVelocity); v("force", force); v("freeSpin",
//       freeSpin); }
//   };
#include <span>
#include <string_view>
#include <type_traits>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Template.h"
#include "engine/core/TypeInfo.h"

// Names of an enumeration's values 0, 1, 2, ... in order: KW_ENUM_NAMES(Direction, "X", "Y", "Z")
#define KW_ENUM_NAMES(Enum, ...)                                   \
    inline std::span<const std::string_view> EnumNames(Enum*) {    \
        static constexpr std::string_view names[] = {__VA_ARGS__}; \
        return names;                                              \
    }

namespace kw {

// A shared, loaded asset (a sound, a mesh, an animator controller) and the content path it came from.
// Each asset type T supplies: static std::shared_ptr<const T> LoadAsset(const std::string& file, std::string& error)
// and static constexpr const char* kAssetName.
template <class T>
class Asset {
public:
    Asset() = default;
    Asset(std::shared_ptr<const T> value, std::string path) : value_(std::move(value)), path_(std::move(path)) {}
    explicit operator bool() const { return value_ != nullptr; }
    const T* get() const { return value_.get(); }
    const T* operator->() const { return value_.get(); }
    const T& operator*() const { return *value_; }
    const std::string& path() const { return path_; }
    const std::shared_ptr<const T>& shared() const { return value_; }

private:
    std::shared_ptr<const T> value_;
    std::string path_;
};

// Lists a type's fields and operations for the registry. The members are defined in TypeBuilder.h.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class F>
    TypeBuilder& Field(std::string name, F T::*member);
    // A reference the component cannot work without: `keyway --check` reports each scene or
    // template that leaves it unset.
    template <class F>
    TypeBuilder& RequiredField(std::string name, Ref<F> T::*member);
    // A string naming a content file of a kind read only when first used: `keyway --check` reads
    // each one a scene or template names (FieldInfo::fileKind).
    TypeBuilder& FileField(std::string name, std::string T::*member, std::string kind);
    // A field read and written through a getter and a setter.
    template <class F>
    TypeBuilder& Property(std::string name, F (T::*get)() const, void (T::*set)(F));
    // What `keyway --check` warns about in a component as its file built it (TypeInfo::warnings):
    // the function adds one sentence per warning.
    TypeBuilder& Warnings(void (T::*fn)(std::vector<std::string>& warnings) const);
    // What `keyway --check` warns about across every component one scene or template places
    // (TypeInfo::placedWarnings): the function looks through them and warns about those it names.
    TypeBuilder& PlacedWarnings(void (*fn)(const PlacedComponents& placed, const PlacedWarning& warn));
    template <class R>
    TypeBuilder& Method(std::string name, R (T::*fn)());
    template <class R, class A>
    TypeBuilder& Method(std::string name, R (T::*fn)(A));

private:
    void Put(FieldInfo f);
    void PutMethod(MethodInfo m);
    TypeInfo& info_;
};

namespace detail {
template <class T>
concept Reflectable = requires(TypeBuilder<T>& b) {
    T::Reflect(b);
};
}  // namespace detail

template <class T>
const TypeInfo& Registry::Of() {
    static const TypeInfo* cached = nullptr;
    if (cached) return *cached;
    if (const TypeInfo* existing = Find(typeid(T))) return *(cached = existing);
    auto info = std::make_unique<TypeInfo>();
    info->name = T::kTypeName;
    info->cppType = typeid(T);
    if constexpr (!std::is_same_v<T, Component>) {
        const TypeInfo& base = Of<typename T::Base>();
        info->base = &base;
        info->fields = base.fields;
        info->methods = base.methods;
        info->warnings = base.warnings;
    }
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        info->isBehaviour = true;
        info->hooks = HooksOf<T>();
    }
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info->create = [] { return std::unique_ptr<Component>(new T()); };
    if constexpr (detail::Reflectable<T>) {
        TypeBuilder<T> builder(*info);
        T::Reflect(builder);
    }
    return *(cached = &Add(std::move(info)));
}

template <class T, class... Args>
T& Object::AddComponent(Args&&... args) {
    static_assert(!std::is_same_v<T, Transform>, "every object has its transform already");
    const TypeInfo& type = Registry::Get().Of<T>();
    return static_cast<T&>(Attach(std::unique_ptr<Component>(new T(std::forward<Args>(args)...)), type));
}

}  // namespace kw
