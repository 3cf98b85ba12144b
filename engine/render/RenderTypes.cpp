/*
 * Adds the five rendering component types to the Registry that Registry::Get returns, then has the
 * canvas code register its file decoders.
 */
#include "engine/render/RenderTypes.h"

#include "engine/core/Reflect.h"
#include "engine/render/CanvasRenderer.h"
#include "engine/render/Lighting.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace kw {

void RegisterRenderTypes() {
    Registry& r = Registry::Get();
    r.Of<MeshHolder>();
    r.Of<MeshRenderer>();
    r.Of<DirectionalLight>();
    r.Of<RenderSettings>();
    r.Of<ParticleSystem>();
    RegisterCanvasFileDecoders();
}

}  // namespace kw
