#pragma once
// Every frame makes its element as wide as the screen is high, in pixels; its height stays.
#include "engine/core/Reflect.h"
#include "engine/ui/RectTransform.h"

namespace kw {

class ScaleScreen : public Behaviour {
public:
    KW_COMPONENT(ScaleScreen, Behaviour)

    vec2 size{0, 0};                   // the last size written
    Ref<RectTransform> rectTransform;  // its own, taken at creation

    void Awake() override;
    void Update() override;

    static void Reflect(TypeBuilder<ScaleScreen>& t);
};

}  // namespace kw
