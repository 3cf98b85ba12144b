#include "engine/render/CanvasRenderer.h"

#include "engine/core/World.h"

namespace kw {

struct CanvasRenderer::Impl {
    explicit Impl(World& w) : world(w) {}
    World& world;
};

CanvasRenderer::CanvasRenderer(World& world) : impl_(std::make_unique<Impl>(world)) {}
CanvasRenderer::~CanvasRenderer() = default;

void CanvasRenderer::Draw(glm::ivec2 drawableSize) {}

}  // namespace kw
