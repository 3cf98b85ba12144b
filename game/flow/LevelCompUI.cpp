/*
 * Fades the image in and eases the scale to full size while open is set, using unscaled time so a
 * time scale of 0 does not stop it.
 */
#include "game/flow/LevelCompUI.h"

#include "engine/core/World.h"

namespace kw {

void LevelCompUI::Start() {
    color = image->color;
    color.a = 0;
    image->color = color;
}

void LevelCompUI::Update() {
    if (!open) {
        object().SetActive(false);
        return;
    }
    float step = world().time().unscaledDeltaTime() * Speed;  // Lerp clamps it to [0, 1]
    color.a = Lerp(color.a, 1.0f, step);
    image->color = color;
    t->SetLocalScale(Lerp(t->localScale(), vec3{1, 1, 1}, step));
}

}  // namespace kw
