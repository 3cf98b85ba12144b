/*
 * Start takes over the image's colour at zero alpha, and Update then raises alpha and panel scale
 * by the same step until `open` is cleared. A missing image or panel is reported once, and the
 * other one still animates.
 */
#include "game/common/LevelCompUI.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"

namespace kw {

void LevelCompUI::Reflect(TypeBuilder<LevelCompUI>& b) {
    b.Field("image", &LevelCompUI::image)
        .Field("Speed", &LevelCompUI::Speed)
        .Field("t", &LevelCompUI::t)
        .Field("color", &LevelCompUI::color)
        .Field("open", &LevelCompUI::open);
}

void LevelCompUI::Start() {
    if (!t) ReportMissing(*this, "t", "the panel will not grow");
    Image* picture = image.Get();
    if (!picture) return ReportMissing(*this, "image", "the menu will not fade in");
    color = picture->color;
    color.a = 0;
    picture->color = color;
}

void LevelCompUI::Update() {
    if (!open) {
        object().SetActive(false);
        return;
    }
    float step = world().time().unscaledDeltaTime() * Speed;  // Lerp clamps it to [0, 1]
    // With Speed 5 and a 0.02 s frame, alpha goes 0, 0.1, 0.19, easing towards 1.
    color.a = Lerp(color.a, 1.0f, step);
    if (Image* picture = image.Get()) picture->color = color;
    if (Transform* panel = t.Get()) panel->SetLocalScale(Lerp(panel->localScale(), vec3{1, 1, 1}, step));
}

}  // namespace kw
