#include "game/flow/ScreenFader.h"

#include "engine/core/TypeBuilder.h"

namespace kw {

void ScreenFader::Reflect(TypeBuilder<ScreenFader>& t) {
    t.Field("fader", &ScreenFader::fader).Field("fadeSpeed", &ScreenFader::fadeSpeed);
}

void ScreenFader::Update() {
    Color c = fader->color;
    if (c.a == 0) return;
    c.a = Lerp(c.a, 0.0f, fadeSpeed);  // a fixed fraction per frame, whatever the frame time
    fader->color = c;
}

}  // namespace kw
