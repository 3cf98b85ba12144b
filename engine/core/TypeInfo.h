#pragma once
// One registry entry per component type: its name, its fields and its operations callable by name.
// The same entry serves scene loading, templates, scene-wired events, delayed calls by name, and
// the runner's call, set and trace.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Value.h"

namespace kw {

class Component;
class Object;
class Template;

enum class FieldKind { Bool, Int, Float, String, Vector, Color, Enum, Reference, Template, Asset, Event, List, Record };

// What a field reader needs from whoever feeds it values: a scene file, a template, or the runner.
class FieldReader {
public:
    virtual ~FieldReader() = default;
    // Reports a bad value; the reader adds the file, object and key.
    virtual void Fail(std::string message) = 0;
    // Resolves an object reference ("#id/Child" in files); nullptr after reporting why.
    virtual Object* ResolveObject(std::string_view reference) = 0;
    virtual Template LoadTemplate(std::string_view path) = 0;
    // Loads (or reuses) an asset of one kind; nullptr after reporting why.
    using AssetLoad = std::function<std::shared_ptr<const void>(const std::string& file, std::string& error)>;
    virtual std::shared_ptr<const void> LoadAsset(std::string_view path, std::type_index kind,
                                                  const AssetLoad& load) = 0;
};

// What `keyway --check` hands a type's check across the components of one scene or template: every
// component the file places (its templates' included), in placing order, and where to say what it
// finds, naming the component whose object the warning is about.
using PlacedComponents = std::vector<const Component*>;
using PlacedWarning = std::function<void(const Component& about, std::string warning)>;

struct FieldInfo {
    std::string name;
    FieldKind kind;
    std::string typeName;  // for messages and tools: "float", "Ref<Level>", "List<vec3>"
    std::function<void(Component& owner, const Json& value, FieldReader& reader)> read;
    std::function<Json(const Component& owner)> write;
    // For reference fields (and lists of them): the target at index (ignored for single references).
    std::function<class Tracked*(const Component& owner, int index)> follow;
    // A reference the component cannot work without: `keyway --check` reports it when a scene or
    // template leaves it unset.
    bool required = false;
    // For a string naming a content file that its user reads only when it first needs it (a
    // picture when first drawn, a font when text is first laid out): the kind of file, whose
    // decoder `keyway --check` runs on each file a scene or template names (Content::CheckFile).
    std::string fileKind;
};

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component& owner, const Value& arg)> call;  // arg already of kind `arg`
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::type_index cppType = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
    uint32_t hooks = 0;
    bool isBehaviour = false;
    std::vector<FieldInfo> fields;    // base fields first
    std::vector<MethodInfo> methods;  // base operations first
    // Adds what `keyway --check` should warn about in a component as built from its file (a
    // setting that loads but cannot work); empty when the type has nothing to say. Taken by derived
    // types.
    std::function<void(const Component&, std::vector<std::string>&)> warnings;
    // Adds what `keyway --check` should warn about across the components one file places (a number
    // two components share, a number no other component carries): called once per scene or
    // template that places a component of this very type. Not taken by derived types.
    std::function<void(const PlacedComponents&, const PlacedWarning&)> placedWarnings;

    const FieldInfo* FindField(std::string_view n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
    bool IsA(const TypeInfo& other) const;
};

class Registry {
public:
    static Registry& Get();
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    std::vector<const TypeInfo*> All() const;
    // Registers (once) and returns the entry of T; see Reflect.h.
    template <class T>
    const TypeInfo& Of();

    TypeInfo& Add(std::unique_ptr<TypeInfo> info);

private:
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, TypeInfo*> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

// Calls a registered operation with a value, converting it to the operation's argument kind.
// Returns false (and says why in error) when the arguments do not fit.
bool CallMethod(Component& target, const MethodInfo& method, const Value& arg, std::string* error = nullptr);

}  // namespace kw
