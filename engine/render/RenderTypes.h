#pragma once

namespace kw {

// Registers the renderer's component types (meshes, lights, particles, render settings) and how
// `keyway --check` reads the pictures and fonts that images and texts name.
void RegisterRenderTypes();

}  // namespace kw
