#include "engine/render/Renderer.h"

#include <epoxy/gl.h>

#include "engine/core/World.h"
#include "engine/ui/Camera.h"

namespace kw {

Renderer::Renderer(World& world) : world_(world) { CreateResources(); }

Renderer::~Renderer() { DestroyResources(); }

void Renderer::CreateResources() {
    // Shader programs and vertex buffers are made here when the renderer draws geometry.
}

void Renderer::DestroyResources() {}

Color Renderer::ClearColor(const World& world) {
    if (const Camera* camera = Camera::Main(world)) return camera->clearColor;
    return kNoCameraColor;
}

void Renderer::Draw(glm::ivec2 drawableSize) {
    const int w = drawableSize.x > 0 ? drawableSize.x : 1;
    const int h = drawableSize.y > 0 ? drawableSize.y : 1;
    glViewport(0, 0, w, h);
    const Color c = ClearColor(world_);
    glClearColor(c.r, c.g, c.b, c.a);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

}  // namespace kw
