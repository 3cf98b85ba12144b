/*
 * Turns pointers to members, accessors and methods into type-erased FieldInfo and MethodInfo
 * entries that work on a Component& and JSON. Field and Property take a type's kind and label from
 * FieldTraits, then capture ReadField and WriteField in lambdas; Put and PutMethod store the
 * entries in info_, which the builder's calls share. ReadField and WriteField choose their branch
 * at compile time and call themselves for list elements and record fields. Bad input is reported
 * through the FieldReader, and the lambdas drop ReadField's result or use it only to decide
 * whether to call a setter.
 */
#pragma once
// The field readers and writers behind TypeBuilder: how each field type is read from and written to
// JSON, named for messages and followed for references. Included by the files that define Reflect
// functions and register types; headers include Reflect.h only.
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/JsonNumbers.h"
#include "engine/core/Reflect.h"

namespace kw {

template <class T>
struct FieldTraits;

namespace detail {
struct FieldProbe {
    template <class F>
    void operator()(const char*, F&) {}
};
// A class counts as a record when its Fields member accepts a (name, field) visitor. Reading and
// writing both go through Fields, so a record lists its fields once.
template <class T>
concept Record = std::is_class_v<T> && requires(T& t, FieldProbe& p) {
    t.Fields(p);
};
template <class T>
concept HasEnumNames = std::is_enum_v<T> && requires(T* p) {
    EnumNames(p);
};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
    using Element = T;
};
template <class T>
struct IsAsset : std::false_type {};
template <class T>
struct IsAsset<Asset<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsEvent : std::false_type {};
template <class... A>
struct IsEvent<Event<A...>> : std::true_type {
    // The extra int keeps element 0 valid when A is empty: Event<> makes a tuple of int alone, and
    // the test on sizeof... gives None. With several arguments the kind comes from the first.
    static constexpr ArgKind arg =
        sizeof...(A) == 0 ? ArgKind::None : ArgKindOf<std::tuple_element_t<0, std::tuple<A..., int>>>();
};

Json WriteReference(const class Tracked* target);
Object* ReferenceObject(const class Tracked* target);
// Looks up the wired calls of an event entry; appends each resolved call.
void ReadWiredCalls(const Json& j, ArgKind eventArg, std::vector<WiredCall>& out, FieldReader& reader);
Json WriteWiredCalls(const std::vector<WiredCall>& calls);
}  // namespace detail

// Reads one value of type T from JSON; false after reporting through the reader.
template <class T>
bool ReadField(T& out, const Json& j, FieldReader& r);
template <class T>
Json WriteField(const T& v);

template <class T>
struct FieldTraits {
    // bool is tested before the integral branch because std::is_integral_v<bool> is true; in the
    // other order it would be stored as Int. The final assertion depends on T, so it fires only
    // for a type that matches no branch.
    static FieldKind Kind() {
        if constexpr (std::is_same_v<T, bool>)
            return FieldKind::Bool;
        else if constexpr (std::is_integral_v<T>)
            return FieldKind::Int;
        else if constexpr (std::is_floating_point_v<T>)
            return FieldKind::Float;
        else if constexpr (std::is_same_v<T, std::string>)
            return FieldKind::String;
        else if constexpr (std::is_same_v<T, vec2> || std::is_same_v<T, vec3> || std::is_same_v<T, vec4>)
            return FieldKind::Vector;
        else if constexpr (std::is_same_v<T, Color>)
            return FieldKind::Color;
        else if constexpr (std::is_enum_v<T>)
            return FieldKind::Enum;
        else if constexpr (detail::IsRef<T>::value)
            return FieldKind::Reference;
        else if constexpr (std::is_same_v<T, Template>)
            return FieldKind::Template;
        else if constexpr (detail::IsAsset<T>::value)
            return FieldKind::Asset;
        else if constexpr (detail::IsEvent<T>::value)
            return FieldKind::Event;
        else if constexpr (detail::IsVector<T>::value)
            return FieldKind::List;
        else if constexpr (detail::Record<T>)
            return FieldKind::Record;
        else
            static_assert(sizeof(T) == 0, "this field type cannot be stored in a scene");
    }
    // Unlike Kind, this tells the vector sizes apart and names what a reference, asset or list
    // holds. It calls itself for list elements: std::vector<Ref<Object>> gives "list of reference
    // to object".
    static std::string Name() {
        if constexpr (std::is_same_v<T, bool>)
            return "bool";
        else if constexpr (std::is_integral_v<T>)
            return "int";
        else if constexpr (std::is_floating_point_v<T>)
            return "float";
        else if constexpr (std::is_same_v<T, std::string>)
            return "string";
        else if constexpr (std::is_same_v<T, vec2>)
            return "vec2";
        else if constexpr (std::is_same_v<T, vec3>)
            return "vec3";
        else if constexpr (std::is_same_v<T, vec4>)
            return "vec4";
        else if constexpr (std::is_same_v<T, Color>)
            return "colour";
        else if constexpr (std::is_enum_v<T>)
            return "enumeration";
        else if constexpr (detail::IsRef<T>::value)
            return std::string("reference to ") + TargetName<typename detail::IsRef<T>::Target>();
        else if constexpr (std::is_same_v<T, Template>)
            return "template";
        else if constexpr (detail::IsAsset<T>::value)
            return std::string("asset ") + detail::IsAsset<T>::Target::kAssetName;
        else if constexpr (detail::IsEvent<T>::value)
            return "event";
        else if constexpr (detail::IsVector<T>::value)
            return "list of " + FieldTraits<typename detail::IsVector<T>::Element>::Name();
        else if constexpr (detail::Record<T>)
            return "record";
    }
    template <class U>
    static std::string TargetName() {
        if constexpr (std::is_same_v<U, Object>)
            return "object";
        else
            return U::kTypeName;
    }
};

// After a failure, how much of out has changed depends on the type: a bool, number or string keeps
// its old value, while a record or list keeps the parts that did read.
template <class T>
bool ReadField(T& out, const Json& j, FieldReader& r) {
    auto wrong = [&](const char* expected) {
        r.Fail(std::string("expected ") + expected + ", got " + DescribeJsonType(j));
        return false;
    };
    if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) return wrong("true or false");
        out = j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        // Strict on form: 3.0 is a JSON float and is refused, though its value is whole.
        if (!j.is_number_integer()) return wrong("an integer");
        // Checked before get, which would narrow an oversized number without complaint: 300 read
        // into an 8-bit unsigned field would become 44.
        if (!detail::FitsInteger<T>(j)) {
            r.Fail(j.dump() + " is out of range (" + std::to_string(std::numeric_limits<T>::min()) + " to " +
                   std::to_string(std::numeric_limits<T>::max()) + ")");
            return false;
        }
        out = j.get<T>();
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) return wrong("a number");
        if (std::is_same_v<T, float> && !detail::FitsFloat(j.get<double>())) {
            r.Fail(j.dump() + " is out of range for a float");
            return false;
        }
        out = j.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) return wrong("a string");
        out = j.get<std::string>();
    } else if constexpr (std::is_same_v<T, vec2> || std::is_same_v<T, vec3> || std::is_same_v<T, vec4>) {
        constexpr size_t n = sizeof(T) / sizeof(float);
        static const std::string expected = "an array of " + std::to_string(n) + " numbers";
        const detail::NumbersRead read = detail::ReadNumbers(j, &out[0], n);
        if (read == detail::NumbersRead::WrongShape) return wrong(expected.c_str());
        if (read == detail::NumbersRead::OutOfRange) {
            r.Fail(j.dump() + " has a number out of range for a float");
            return false;
        }
    } else if constexpr (std::is_same_v<T, Color>) {
        const detail::NumbersRead read = detail::ReadColor(j, out);
        if (read == detail::NumbersRead::WrongShape) return wrong("a colour [r, g, b, a]");
        if (read == detail::NumbersRead::OutOfRange) {
            r.Fail("colour components are 0 to 1, got " + j.dump());
            return false;
        }
    } else if constexpr (std::is_enum_v<T>) {
        static_assert(detail::HasEnumNames<T>, "name the enumeration's values with KW_ENUM_NAMES");
        auto names = EnumNames(static_cast<T*>(nullptr));
        if (j.is_number_integer()) {
            // Integers are used as positions in names, so enumerators must run from 0 without
            // gaps, in the order of EnumNames. With three names, 0 to 2 are accepted and 3 is
            // refused. FitsInteger comes first so that a huge number cannot wrap into the range in
            // get<int>.
            if (!detail::FitsInteger<int>(j) || j.get<int>() < 0 || j.get<int>() >= int(names.size()))
                return wrong("one of the enumeration's values");
            out = T(j.get<int>());
        } else if (j.is_string()) {
            std::string s = j.get<std::string>();
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == s) {
                    out = T(i);
                    return true;
                }
            std::string all;
            for (auto n : names) all += (all.empty() ? "" : ", ") + std::string(n);
            r.Fail("'" + s + "' is not one of " + all);
            return false;
        } else {
            return wrong("an enumeration name");
        }
    } else if constexpr (detail::IsRef<T>::value) {
        using U = typename detail::IsRef<T>::Target;
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        if (!j.is_string()) return wrong("a reference \"#id\"");
        Object* o = r.ResolveObject(j.get<std::string>());
        if (!o) return false;
        if constexpr (std::is_same_v<U, Object>) {
            out = o;
        } else {
            // The text names an object, but the field wants a component on it, so an object that
            // exists can still be refused.
            U* c = o->GetComponent<U>();
            if (!c) {
                r.Fail(o->DisplayName() + " has no " + FieldTraits<T>::template TargetName<U>());
                return false;
            }
            out = c;
        }
    } else if constexpr (std::is_same_v<T, Template>) {
        if (j.is_null()) {
            out = Template();
            return true;
        }
        if (!j.is_string()) return wrong("a template path");
        // out is assigned before the test, so a failed load leaves an empty template in place of
        // the old value; the asset branch below keeps the old one.
        out = r.LoadTemplate(j.get<std::string>());
        return bool(out);
    } else if constexpr (detail::IsAsset<T>::value) {
        using U = typename detail::IsAsset<T>::Target;
        if (j.is_null()) {
            out = T();
            return true;
        }
        if (!j.is_string()) return wrong("an asset path");
        std::string path = j.get<std::string>();
        // Assets come back as shared_ptr<const void>, so typeid(U) is what tells the reader their
        // real type. The cast back to U below is valid only if LoadAsset returns an object that
        // was loaded for that same kind.
        auto loaded = r.LoadAsset(path, typeid(U), [](const std::string& file, std::string& error) {
            return std::shared_ptr<const void>(U::LoadAsset(file, error));
        });
        if (!loaded) return false;
        out = T(std::static_pointer_cast<const U>(loaded), path);
    } else if constexpr (detail::IsEvent<T>::value) {
        // ReadWiredCalls appends, so without the clear a second read would add its calls to the
        // old ones.
        out.wiredCalls().clear();
        detail::ReadWiredCalls(j, detail::IsEvent<T>::arg, out.wiredCalls(), r);
    } else if constexpr (detail::Record<T>) {
        if (!j.is_object()) return wrong("an object of the record's fields");
        bool ok = true;
        // Driven by the JSON keys, not by the record: a field with no key keeps its current value,
        // and a key that matches no field is reported.
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            auto visit = [&](const char* name, auto& field) {
                if (it.key() != name) return;
                known = true;
                // ReadField stands left of && so that it runs even after an earlier failure, and
                // one pass reports the faults of all fields.
                ok = ReadField(field, *it, r) && ok;
            };
            out.Fields(visit);
            if (!known) {
                r.Fail("the record has no field '" + it.key() + "'");
                ok = false;
            }
        }
        return ok;
    } else if constexpr (detail::IsVector<T>::value) {
        if (!j.is_array()) return wrong("a list");
        // Clearing first makes resize build fresh elements; otherwise a record element would keep
        // old values for fields the JSON omits. An element that fails still holds its place, so
        // later indices match the JSON.
        out.clear();
        out.resize(j.size());
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) ok = ReadField(out[i], j[i], r) && ok;
        return ok;
    }
    return true;
}

template <class T>
Json WriteField(const T& v) {
    if constexpr (std::is_same_v<T, vec2>)
        return Json::array({v.x, v.y});
    else if constexpr (std::is_same_v<T, vec3>)
        return Json::array({v.x, v.y, v.z});
    else if constexpr (std::is_same_v<T, vec4>)
        return Json::array({v.x, v.y, v.z, v.w});
    else if constexpr (std::is_same_v<T, Color>)
        return Json::array({v.r, v.g, v.b, v.a});
    else if constexpr (std::is_enum_v<T>) {
        auto names = EnumNames(static_cast<T*>(nullptr));
        size_t i = size_t(v);
        // A value without a name is written as its number. A negative one becomes huge as size_t,
        // so the single comparison covers both ends: -1 fails it and is written as -1.
        return i < names.size() ? Json(std::string(names[i])) : Json(int(v));
    } else if constexpr (detail::IsRef<T>::value)
        return detail::WriteReference(v.Get());
    else if constexpr (std::is_same_v<T, Template>)
        return v ? Json(v.path()) : Json(nullptr);
    else if constexpr (detail::IsAsset<T>::value)
        return v ? Json(v.path()) : Json(nullptr);
    else if constexpr (detail::IsEvent<T>::value)
        return detail::WriteWiredCalls(v.wiredCalls());
    else if constexpr (detail::IsVector<T>::value) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(WriteField(e));
        return a;
    } else if constexpr (detail::Record<T>) {
        Json o = Json::object();
        auto visit = [&o](const char* name, const auto& field) { o[name] = WriteField(field); };
        const_cast<T&>(v).Fields(visit);
        return o;
    } else
        return v;
}

// The common field types are read and written by one copy of the code, in TypeBuilder.cpp, rather
// than by one in every file that registers a type: that code was most of such a file's compile time.
#define KW_FIELD_CODE(extern_, T)                                       \
    extern_ template bool ReadField<T>(T&, const Json&, FieldReader&); \
    extern_ template Json WriteField<T>(const T&);
// With extern, each line declares an instantiation that is defined elsewhere; with an empty
// argument the same line defines it. One source file must expand the list that way, or the link
// fails. A type not listed is still instantiated wherever it is used.
#define KW_COMMON_FIELDS(extern_)               \
    KW_FIELD_CODE(extern_, bool)                \
    KW_FIELD_CODE(extern_, int)                 \
    KW_FIELD_CODE(extern_, float)               \
    KW_FIELD_CODE(extern_, std::string)         \
    KW_FIELD_CODE(extern_, vec2)                \
    KW_FIELD_CODE(extern_, vec3)                \
    KW_FIELD_CODE(extern_, vec4)                \
    KW_FIELD_CODE(extern_, Color)               \
    KW_FIELD_CODE(extern_, Template)            \
    KW_FIELD_CODE(extern_, Ref<Object>)         \
    KW_FIELD_CODE(extern_, Ref<Transform>)      \
    KW_FIELD_CODE(extern_, std::vector<float>)  \
    KW_FIELD_CODE(extern_, std::vector<Ref<Object>>)
KW_COMMON_FIELDS(extern)

template <class T>
template <class F>
TypeBuilder<T>& TypeBuilder<T>::Field(std::string name, F T::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.kind = FieldTraits<F>::Kind();
    f.typeName = FieldTraits<F>::Name();
    // The static_cast is unchecked: c must really be a T or derived from it. ReadField's result is
    // dropped, so the caller learns of a failure only through the FieldReader.
    f.read = [member](Component& c, const Json& j, FieldReader& r) { ReadField(static_cast<T&>(c).*member, j, r); };
    f.write = [member](const Component& c) { return WriteField(static_cast<const T&>(c).*member); };
    // follow is set only for references and lists of references; for other fields it stays empty
    // and must be tested before a call.
    if constexpr (detail::IsRef<F>::value) {
        f.follow = [member](const Component& c, int) -> Tracked* { return (static_cast<const T&>(c).*member).Get(); };
    } else if constexpr (detail::IsVector<F>::value) {
        if constexpr (detail::IsRef<typename detail::IsVector<F>::Element>::value)
            f.follow = [member](const Component& c, int i) -> Tracked* {
                const auto& list = static_cast<const T&>(c).*member;
                // Null means either an index outside the list or an unset element, so a caller
                // cannot take the first null as the end.
                return i >= 0 && size_t(i) < list.size() ? list[i].Get() : nullptr;
            };
    }
    Put(std::move(f));
    return *this;
}

template <class T>
template <class F>
TypeBuilder<T>& TypeBuilder<T>::RequiredField(std::string name, Ref<F> T::*member) {
    // name is passed by copy because the loop needs it afterwards. The flag sits on the stored
    // entry, so a later Field call with the same name replaces the entry and drops the flag.
    Field(name, member);
    for (FieldInfo& f : info_.fields)
        if (f.name == name) f.required = true;
    return *this;
}

template <class T>
TypeBuilder<T>& TypeBuilder<T>::Warnings(void (T::*fn)(std::vector<std::string>& warnings) const) {
    // Assigns rather than adds: a second call replaces the first function.
    info_.warnings = [fn](const Component& c, std::vector<std::string>& out) { (static_cast<const T&>(c).*fn)(out); };
    return *this;
}

template <class T>
TypeBuilder<T>& TypeBuilder<T>::PlacedWarnings(void (*fn)(const PlacedComponents& placed, const PlacedWarning& warn)) {
    info_.placedWarnings = fn;
    return *this;
}

template <class T>
TypeBuilder<T>& TypeBuilder<T>::FileField(std::string name, std::string T::*member, std::string kind) {
    Field(name, member);
    // Moving kind inside the loop relies on Put leaving one entry per name; a second match would
    // receive a moved-from string.
    for (FieldInfo& f : info_.fields)
        if (f.name == name) f.fileKind = std::move(kind);
    return *this;
}

// Reads into a temporary and calls the setter only on success, so a value that fails to read never
// reaches the component. F must be a plain value type, the same for getter and setter: const
// std::string& would match no FieldTraits branch. No follow is set, even for a reference.
template <class T>
template <class F>
TypeBuilder<T>& TypeBuilder<T>::Property(std::string name, F (T::*get)() const, void (T::*set)(F)) {
    FieldInfo f;
    f.name = std::move(name);
    f.kind = FieldTraits<F>::Kind();
    f.typeName = FieldTraits<F>::Name();
    f.read = [set](Component& c, const Json& j, FieldReader& r) {
        F v{};
        if (ReadField(v, j, r)) (static_cast<T&>(c).*set)(v);
    };
    f.write = [get](const Component& c) { return WriteField((static_cast<const T&>(c).*get)()); };
    Put(std::move(f));
    return *this;
}

template <class T>
template <class R>
TypeBuilder<T>& TypeBuilder<T>::Method(std::string name, R (T::*fn)()) {
    // The method's result is discarded and the Value ignored; CallMethod passes an empty one for
    // ArgKind::None.
    MethodInfo m{std::move(name), ArgKind::None, [fn](Component& c, const Value&) { (static_cast<T&>(c).*fn)(); }};
    PutMethod(std::move(m));
    return *this;
}

template <class T>
template <class R, class A>
TypeBuilder<T>& TypeBuilder<T>::Method(std::string name, R (T::*fn)(A)) {
    using Plain = std::remove_cvref_t<A>;
    // Plain drops const and reference, so a method taking const std::string& registers as a
    // string. std::get throws when the Value holds another type, so callers must convert first, as
    // CallMethod does.
    MethodInfo m{std::move(name), ArgKindOf<Plain>(),
                 [fn](Component& c, const Value& v) { (static_cast<T&>(c).*fn)(std::get<Plain>(v)); }};
    PutMethod(std::move(m));
    return *this;
}

// Replaces a same-named entry where it stands, so redeclaring a field keeps its position in the
// list; a new name goes to the end. PutMethod follows the same rule.
template <class T>
void TypeBuilder<T>::Put(FieldInfo f) {
    for (auto& existing : info_.fields)
        if (existing.name == f.name) {
            existing = std::move(f);
            return;
        }
    info_.fields.push_back(std::move(f));
}

template <class T>
void TypeBuilder<T>::PutMethod(MethodInfo m) {
    for (auto& existing : info_.methods)
        if (existing.name == m.name) {
            existing = std::move(m);
            return;
        }
    info_.methods.push_back(std::move(m));
}

}  // namespace kw
