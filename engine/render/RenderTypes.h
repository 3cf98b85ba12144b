#pragma once

namespace kw {

// Registers the renderer's component types (meshes, lights, particles, render settings).
void RegisterRenderTypes();

}  // namespace kw
