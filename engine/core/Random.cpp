#include "engine/core/Random.h"

namespace kw {

void Random::Seed(uint64_t seed) { state_ = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull; }

// PCG-style output of a 64-bit linear congruential state: small, fast and the same everywhere.
uint32_t Random::NextUInt() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ull + 1442695040888963407ull;
    uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = uint32_t(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

float Random::value() { return float(NextUInt() >> 8) / float(0xFFFFFF); }

float Random::Range(float min, float max) { return min + (max - min) * value(); }

int Random::Range(int min, int max) {
    if (max <= min) return min;
    return min + int(NextUInt() % uint32_t(max - min));
}

}  // namespace kw
