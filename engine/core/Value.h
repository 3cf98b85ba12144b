#pragma once
// The one argument an operation called by name may take: none, bool, int, float, string or vector.
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "engine/math/Math.h"

namespace kw {

// Declared only; the files that read or write JSON include <nlohmann/json.hpp>.
using Json = nlohmann::json;

enum class ArgKind { None, Bool, Int, Float, String, Vec2, Vec3 };

using Value = std::variant<std::monostate, bool, int, float, std::string, vec2, vec3>;

const char* ArgKindName(ArgKind kind);
ArgKind KindOf(const Value& v);
// Converts between compatible kinds (int and float both ways, bool from 0 and 1); nullopt otherwise.
std::optional<Value> ConvertValue(const Value& v, ArgKind to);
// Reads a JSON value as the given kind; nullopt when it has the wrong shape.
std::optional<Value> ValueFromJson(const Json& j, ArgKind kind);
Json ValueToJson(const Value& v);
std::string DescribeJsonType(const Json& j);

template <class A>
constexpr ArgKind ArgKindOf() {
    using T = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<T, bool>)
        return ArgKind::Bool;
    else if constexpr (std::is_same_v<T, int>)
        return ArgKind::Int;
    else if constexpr (std::is_same_v<T, float>)
        return ArgKind::Float;
    else if constexpr (std::is_same_v<T, std::string>)
        return ArgKind::String;
    else if constexpr (std::is_same_v<T, vec2>)
        return ArgKind::Vec2;
    else if constexpr (std::is_same_v<T, vec3>)
        return ArgKind::Vec3;
    else
        static_assert(sizeof(T) == 0, "an operation's argument must be bool, int, float, string, vec2 or vec3");
}

}  // namespace kw
