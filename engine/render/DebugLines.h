#pragma once
// Line segments in world space drawn over the main camera's view, for debug overlays: whoever
// draws them clears the list and adds its lines each frame before the renderer runs; the renderer
// draws the list as it finds it, through the scene (no depth test), with no lighting or fog.
// While it lives it is the world's DebugLines service. It holds no GL object, so code that fills
// it runs headless too; the vertex list keeps its storage from frame to frame.
#include <vector>

#include "engine/math/Math.h"

namespace kw {

class World;

class DebugLines {
public:
    static constexpr int kCircleSegments = 32;

    struct Vertex {
        vec3 position;
        Color color;
    };

    explicit DebugLines(World& world);
    ~DebugLines();
    DebugLines(const DebugLines&) = delete;
    DebugLines& operator=(const DebugLines&) = delete;

    // The world's lines; null when none are drawn.
    static DebugLines* Of(const World& world);

    void Clear() { vertices_.clear(); }
    void Line(vec3 from, vec3 to, Color color);
    // Three circles of the radius about the centre, one in each plane of the world axes.
    void WireSphere(vec3 centre, float radius, Color color);

    // Two vertices per segment.
    const std::vector<Vertex>& vertices() const { return vertices_; }

private:
    World& world_;
    std::vector<Vertex> vertices_;
};

}  // namespace kw
