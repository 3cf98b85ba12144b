#pragma once
// Fades an image out: every frame its alpha moves a fixed fraction of the way to 0 (per frame, not
// per second), until it is exactly 0.
#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"

namespace kw {

class ScreenFader : public Behaviour {
public:
    KW_COMPONENT(ScreenFader, Behaviour)
    static void Reflect(TypeBuilder<ScreenFader>& t);

    Ref<Image> fader;
    float fadeSpeed = 0;  // fraction of the remaining alpha removed per frame

    void Update() override;
};

}  // namespace kw
