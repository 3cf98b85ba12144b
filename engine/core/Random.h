#pragma once
// The world's random draws, seeded once so a run can be repeated exactly on any platform.
#include <cstdint>

namespace kw {

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextUInt();
    float value();                      // [0, 1]
    float Range(float min, float max);  // [min, max]
    int Range(int min, int max);        // [min, max), min when empty

private:
    uint64_t state_ = 0;
};

}  // namespace kw
