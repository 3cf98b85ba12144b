/*
 * Checks whole JSON number arrays before writing, so a refused array leaves the caller's value as
 * it was.
 */
#include "engine/core/JsonNumbers.h"

#include <cmath>

namespace kw::detail {

bool FitsFloat(double v) { return std::isfinite(v) && std::abs(v) <= double(std::numeric_limits<float>::max()); }

NumbersRead ReadNumbers(const Json& j, float* out, size_t n) {
    if (!j.is_array() || j.size() != n) return NumbersRead::WrongShape;
    for (size_t i = 0; i < n; ++i)
        if (!j[i].is_number()) return NumbersRead::WrongShape;
    // Compared as doubles, since 1e39 is a finite double but beyond a float.
    for (size_t i = 0; i < n; ++i)
        if (!FitsFloat(j[i].get<double>())) return NumbersRead::OutOfRange;
    for (size_t i = 0; i < n; ++i) out[i] = j[i].get<float>();
    return NumbersRead::Read;
}

NumbersRead ReadColor(const Json& j, Color& out) {
    Color c;
    // Fills all four components through &c.r, so they must stay adjacent floats in r, g, b, a
    // order.
    const NumbersRead read = ReadNumbers(j, &c.r, 4);
    if (read != NumbersRead::Read) return read;
    for (float v : {c.r, c.g, c.b, c.a})
        if (!(v >= 0 && v <= 1)) return NumbersRead::OutOfRange;
    out = c;
    return NumbersRead::Read;
}

}  // namespace kw::detail
