#include "game/presentation/ScreenFitting.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/ui/RectTransform.h"

namespace kw {

bool ScreenPixels(const Component& asking, glm::ivec2& pixels) {
    const InputState* input = asking.world().service<InputState>();
    if (!input) return false;
    const vec2 s = input->screenSize();
    // A broken size (a minimised window may report anything) counts as no pixels.
    auto whole = [](float v) { return std::isfinite(v) && v >= 1 && v < 1e9f ? int(v) : 0; };
    pixels = {whole(s.x), whole(s.y)};
    return true;
}

void SetRectSize(RectTransform& rect, vec2 size) { rect.SetSizeDelta(rect.sizeDelta() + size - rect.rect().size()); }

}  // namespace kw
