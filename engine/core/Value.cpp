/*
 * Converts Values between argument kinds and to and from JSON. KindOf ties the variant to ArgKind;
 * ConvertValue and ValueFromJson return nullopt when a value does not fit and leave the message to
 * the caller, as CallMethod shows. ValueFromJson is told the wanted kind because JSON alone does
 * not settle it: 1 could be an Int or a Float.
 */
#include "engine/core/Value.h"

#include <nlohmann/json.hpp>

#include "engine/core/JsonNumbers.h"

namespace kw {

const char* ArgKindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None: return "nothing";
        case ArgKind::Bool: return "bool";
        case ArgKind::Int: return "int";
        case ArgKind::Float: return "float";
        case ArgKind::String: return "string";
        case ArgKind::Vec2: return "vec2";
        case ArgKind::Vec3: return "vec3";
    }
    return "?";
}

// The cast needs the alternatives of Value in the same order as the enumerators of ArgKind; a
// change to one must be made in the other.
ArgKind KindOf(const Value& v) { return ArgKind(v.index()); }

// Only the pairs below convert, and some only for certain values: Int 1 becomes true, Int 2 is
// refused, and Bool to Int is refused outright.
std::optional<Value> ConvertValue(const Value& v, ArgKind to) {
    ArgKind from = KindOf(v);
    if (from == to) return v;
    if (to == ArgKind::Float && from == ArgKind::Int) return float(std::get<int>(v));
    if (to == ArgKind::Int && from == ArgKind::Float) {
        // In range first: converting a float beyond int is undefined, not just wrong.
        float f = std::get<float>(v);
        // The upper bound is exclusive because float cannot hold 2147483647; the nearest value is
        // 2147483648, one too large. 3.0 gives 3, while 3.5 fails the last comparison.
        if (f >= -2147483648.0f && f < 2147483648.0f && f == float(int(f))) return int(f);
    }
    if (to == ArgKind::Bool && from == ArgKind::Int) {
        int i = std::get<int>(v);
        if (i == 0 || i == 1) return i == 1;
    }
    if (to == ArgKind::Vec3 && from == ArgKind::Vec2) {
        vec2 p = std::get<vec2>(v);
        return vec3(p, 0.0f);
    }
    return std::nullopt;
}

static std::optional<float> Number(const Json& j) {
    if (!j.is_number() || !detail::FitsFloat(j.get<double>())) return std::nullopt;
    return j.get<float>();
}

std::optional<Value> ValueFromJson(const Json& j, ArgKind kind) {
    switch (kind) {
        case ArgKind::None:
            if (j.is_null()) return Value{};
            return std::nullopt;
        case ArgKind::Bool:
            if (j.is_boolean()) return j.get<bool>();
            return std::nullopt;
        case ArgKind::Int:
            if (j.is_number_integer() && detail::FitsInteger<int>(j)) return j.get<int>();
            if (j.is_number_float()) {
                double d = j.get<double>();
                // A whole float such as 2.0 is accepted as 2, unlike in ReadField, and 2.5 is
                // refused. The range tests come first so that the cast to int is defined.
                if (d >= -2147483648.0 && d < 2147483648.0 && d == double(int(d))) return int(d);
            }
            return std::nullopt;
        case ArgKind::Float:
            if (auto f = Number(j)) return *f;
            return std::nullopt;
        case ArgKind::String:
            if (j.is_string()) return j.get<std::string>();
            return std::nullopt;
        case ArgKind::Vec2:
        case ArgKind::Vec3: {
            size_t n = kind == ArgKind::Vec2 ? 2 : 3;
            // The length must match exactly: [1, 2] is refused for a Vec3, although ConvertValue
            // would extend a vec2 with 0.
            if (!j.is_array() || j.size() != n) return std::nullopt;
            float c[3] = {0, 0, 0};
            for (size_t i = 0; i < n; ++i) {
                auto f = Number(j[i]);
                if (!f) return std::nullopt;
                c[i] = *f;
            }
            if (kind == ArgKind::Vec2) return vec2(c[0], c[1]);
            return vec3(c[0], c[1], c[2]);
        }
    }
    return std::nullopt;
}

Json ValueToJson(const Value& v) {
    return std::visit(
        [](const auto& x) -> Json {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return nullptr;
            else if constexpr (std::is_same_v<T, vec2>)
                return Json::array({x.x, x.y});
            else if constexpr (std::is_same_v<T, vec3>)
                return Json::array({x.x, x.y, x.z});
            else
                return x;
        },
        v);
}

std::string DescribeJsonType(const Json& j) {
    if (j.is_null()) return "null";
    if (j.is_boolean()) return "a bool";
    // Tested before is_number, which is also true for integers.
    if (j.is_number_integer() || j.is_number_unsigned()) return "an integer";
    if (j.is_number()) return "a number";
    if (j.is_string()) return "a string";
    if (j.is_array()) return "an array";
    return "an object";
}

}  // namespace kw
