/*
 * Gathers coloured world-space segments as consecutive vertex pairs in one list and registers the
 * object with its world, so other code can find it there.
 */
#include "engine/render/DebugLines.h"

#include <cmath>

#include "engine/core/World.h"

namespace kw {

DebugLines::DebugLines(World& world) : world_(world) { world_.SetService<DebugLines>(this); }

DebugLines::~DebugLines() {
    // Another DebugLines may hold the slot by now, and clearing it blindly would unregister that
    // one.
    if (world_.service<DebugLines>() == this) world_.SetService<DebugLines>(nullptr);
}

DebugLines* DebugLines::Of(const World& world) { return world.service<DebugLines>(); }

void DebugLines::Line(vec3 from, vec3 to, Color color) {
    vertices_.push_back({from, color});
    vertices_.push_back({to, color});
}

void DebugLines::WireSphere(vec3 centre, float radius, Color color) {
    constexpr float kTurn = 6.28318530718f;
    for (int plane = 0; plane < 3; ++plane) {
        // The circle spans two of the axes: (x, y), (y, z), (z, x).
        const int a = plane, b = (plane + 1) % 3;
        const auto point = [&](int i) {
            const float angle = kTurn * float(i) / float(kCircleSegments);
            vec3 p = centre;
            p[a] += radius * std::cos(angle);
            p[b] += radius * std::sin(angle);
            return p;
        };
        // Neighbouring segments compute their shared end from the same index, so they meet
        // exactly.
        for (int i = 0; i < kCircleSegments; ++i) Line(point(i), point(i + 1), color);
    }
}

}  // namespace kw
