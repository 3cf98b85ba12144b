#pragma once
// Draws the world's canvases over the frame (OpenGL 3.3 core or ES 3.0; needs a current context).
#include <memory>

#include "engine/math/Math.h"

namespace kw {

class World;

class CanvasRenderer {
public:
    explicit CanvasRenderer(World& world);
    ~CanvasRenderer();
    CanvasRenderer(const CanvasRenderer&) = delete;
    CanvasRenderer& operator=(const CanvasRenderer&) = delete;

    // Draws every active screen-space canvas into the bound framebuffer of drawableSize pixels.
    void Draw(glm::ivec2 drawableSize);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kw
