#include "engine/render/RenderTypes.h"

#include "engine/core/Reflect.h"

namespace kw {

void RegisterRenderTypes() {
}

}  // namespace kw
