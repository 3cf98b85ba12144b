#pragma once
// Gives a world-space canvas the screen's reduced aspect ratio as its size in world units (16 by 9
// for a 1920 by 1080 screen), once, at creation; it logs the screen size and the ratio.
#include "engine/core/Reflect.h"
#include "engine/ui/RectTransform.h"

namespace kw {

class WorldCanvasScaler : public Behaviour {
public:
    KW_COMPONENT(WorldCanvasScaler, Behaviour)

    Ref<RectTransform> rectTransform;  // its own, taken at creation
    vec2 size{0, 0};

    void Awake() override;
    // (a / g, b / g) for g the greatest common divisor of a and b, logged as "a/g:b/g".
    // (a, 0) gives (1, 0); (0, 0) has no divisor and gives (0, 0).
    vec2 AspectRatio(int a, int b);

    static void Reflect(TypeBuilder<WorldCanvasScaler>& t);
};

}  // namespace kw
