#pragma once
// Range checks for numbers read from JSON files: integers that fit their type, floats that fit a
// float, colour components in 0..1. Every loader reads its numbers through these, so a value
// beyond its type is an error at load instead of a wrapped integer or an infinite float in play.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/Value.h"

namespace kw::detail {

// True when j, a JSON integer, fits the integer type T.
template <class T>
bool FitsInteger(const Json& j) {
    if (j.is_number_unsigned()) return j.get<uint64_t>() <= uint64_t(std::numeric_limits<T>::max());
    const int64_t v = j.get<int64_t>();
    if constexpr (std::is_unsigned_v<T>)
        return v >= 0 && uint64_t(v) <= uint64_t(std::numeric_limits<T>::max());
    else
        return v >= int64_t(std::numeric_limits<T>::min()) && v <= int64_t(std::numeric_limits<T>::max());
}
// True when v is finite and within a float's range.
bool FitsFloat(double v);

// Reads an array of n numbers into floats; out is left alone unless all of them are read.
enum class NumbersRead { Read, WrongShape, OutOfRange };
NumbersRead ReadNumbers(const Json& j, float* out, size_t n);
// A colour [r, g, b, a]: OutOfRange unless every component lies in 0..1.
NumbersRead ReadColor(const Json& j, Color& out);

}  // namespace kw::detail
