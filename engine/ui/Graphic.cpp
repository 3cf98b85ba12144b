/*
 * Registers the fields of graphics, images and texts by name, and works out the colour a graphic
 * shows. A fade is stored as two tints, a start time and a length, and nothing advances it per
 * frame: tint() computes the blend whenever it is asked. The lifecycle hooks bump the UI structure
 * stamp.
 */
#include "engine/ui/Graphic.h"

#include <cmath>

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"

namespace kw {

void Graphic::Reflect(TypeBuilder<Graphic>& t) {
    t.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

void Image::Reflect(TypeBuilder<Image>& t) {
    t.FileField("sprite", &Image::sprite, kPictureFile)
        .Field("imageType", &Image::imageType)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("fillAmount", &Image::fillAmount)
        .Field("border", &Image::border);
}

void Text::Reflect(TypeBuilder<Text>& t) {
    t.Field("text", &Text::text)
        .FileField("font", &Text::font, kFontFile)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("wordWrap", &Text::wordWrap);
}

void Graphic::Awake() { MarkUiStructureChanged(); }
void Graphic::OnEnable() { MarkUiStructureChanged(); }
void Graphic::OnDisable() { MarkUiStructureChanged(); }
void Graphic::OnDestroy() { MarkUiStructureChanged(); }

double Graphic::Now() const { return world().time().unscaledTime(); }

Color Graphic::tint() const {
    if (fadeLength_ <= 0) return tintTo_;
    // A fade of 0.2 s started at 10 s gives t = 0.25 at 10.05 s, a quarter of the way.
    double t = (Now() - fadeStart_) / fadeLength_;
    // Written as a negation so that a NaN t also ends at the target.
    if (!(t < 1)) return tintTo_;
    if (t < 0) t = 0;
    float f = float(t);
    return Color{LerpUnclamped(tintFrom_.r, tintTo_.r, f), LerpUnclamped(tintFrom_.g, tintTo_.g, f),
                 LerpUnclamped(tintFrom_.b, tintTo_.b, f), LerpUnclamped(tintFrom_.a, tintTo_.a, f)};
}

void Graphic::CrossFadeTint(Color target, float duration) {
    // Must come first: tint() reads the target, start and length overwritten below, so a fade
    // interrupted half way continues from the colour on show.
    tintFrom_ = tint();
    tintTo_ = target;
    fadeStart_ = Now();
    // A negative, infinite or NaN duration becomes 0, which tint() treats as finished.
    fadeLength_ = duration > 0 && std::isfinite(duration) ? duration : 0.0f;
}

Color Graphic::displayedColor() const {
    Color t = tint();
    return Color{color.r * t.r, color.g * t.g, color.b * t.b, color.a * t.a};
}

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

}  // namespace kw
