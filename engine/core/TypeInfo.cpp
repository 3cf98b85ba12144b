/*
 * Holds the one table of component types and answers lookups in it. Registry::Add moves each entry
 * into types_, which owns it, while byName_ and byType_ keep raw pointers to the same entries;
 * nothing here removes one, so a pointer handed out lasts as long as the registry. CallMethod fits
 * an argument to a method's kind before running it.
 */
#include "engine/core/TypeInfo.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace kw {

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const FieldInfo& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
    for (const MethodInfo& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

// A type counts as itself. Entries are compared by address, so a copied TypeInfo would not match.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

Registry& Registry::Get() {
    static Registry registry;
    return registry;
}

const TypeInfo* Registry::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::All() const {
    std::vector<const TypeInfo*> all;
    for (const auto& t : types_) all.push_back(t.get());
    return all;
}

// t is bound before the move and stays valid, since only the owning pointer moves. After a name
// clash the second type is still found by its type_index, just not by name.
TypeInfo& Registry::Add(std::unique_ptr<TypeInfo> info) {
    TypeInfo& t = *info;
    // Scene files name types; two types under one name would make files mean the wrong one.
    if (auto it = byName_.find(t.name); it != byName_.end() && it->second->cppType != t.cppType)
        LogError("two component types are named " + t.name + "; scene files name the first one");
    else
        byName_[t.name] = &t;
    byType_[t.cppType] = &t;
    types_.push_back(std::move(info));
    return t;
}

bool CallMethod(Component& target, const MethodInfo& method, const Value& arg, std::string* error) {
    Value converted;
    // A method without an argument ignores arg and gets an empty Value.
    if (method.arg != ArgKind::None) {
        auto v = ConvertValue(arg, method.arg);
        if (!v) {
            if (error)
                *error = "operation " + method.name + " takes " + ArgKindName(method.arg) + ", got " +
                         ArgKindName(KindOf(arg));
            return false;
        }
        converted = std::move(*v);
    }
    method.call(target, converted);
    return true;
}

}  // namespace kw
