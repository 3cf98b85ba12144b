/*
 * Fits a root screen-space canvas to the screen and marks the UI structure as changed whenever a
 * canvas wakes, is enabled, disabled or destroyed. Drive derives everything from screenSize() and
 * scale(), while size() and rect() give the layout its starting rectangle for either render mode.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"

namespace kw {

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    t.Field("renderMode", &Canvas::renderMode)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("scaleMode", &Canvas::scaleMode)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("scaleFactor", &Canvas::scaleFactor);
}

void Canvas::Awake() { MarkUiStructureChanged(); }
void Canvas::OnEnable() {
    MarkUiStructureChanged();
    Drive();
}
void Canvas::OnDisable() { MarkUiStructureChanged(); }
void Canvas::OnDestroy() { MarkUiStructureChanged(); }

vec2 Canvas::screenSize() const {
    const InputState* input = world().service<InputState>();
    vec2 s = input ? input->screenSize() : kReferenceResolution;
    // A zero, negative or broken screen size (a minimised window) fits a one-pixel screen.
    if (!(s.x >= 1) || !std::isfinite(s.x)) s.x = 1;
    if (!(s.y >= 1) || !std::isfinite(s.y)) s.y = 1;
    return s;
}

float Canvas::scale() const {
    if (!isScreenSpace()) return 1;
    if (scaleMode == CanvasScaleMode::ConstantPixelSize)
        return scaleFactor > 0 && std::isfinite(scaleFactor) ? scaleFactor : 1.0f;
    vec2 reference = referenceResolution;
    if (!(reference.x > 0) || !(reference.y > 0) || !std::isfinite(reference.x) || !std::isfinite(reference.y))
        reference = kReferenceResolution;
    vec2 screen = screenSize();
    float match = std::isfinite(matchWidthOrHeight) ? Clamp01(matchWidthOrHeight) : 0.5f;
    // Blending logarithms averages ratios rather than differences: a 3840x1080 screen against
    // 1920x1080 has logs 1 and 0, so match 0.5 gives 2 ^ 0.5, about 1.41.
    float logWidth = std::log2(screen.x / reference.x), logHeight = std::log2(screen.y / reference.y);
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

vec2 Canvas::size() const {
    if (isScreenSpace()) return screenSize() / scale();
    const RectTransform* rt = GetComponent<RectTransform>();
    return rt ? rt->sizeDelta() : vec2(100, 100);
}

Rect Canvas::rect() const {
    vec2 s = size();
    vec2 pivot(0.5f, 0.5f);
    if (!isScreenSpace())
        if (const RectTransform* rt = GetComponent<RectTransform>()) pivot = rt->pivot();
    // The origin sits at the pivot, so a 1920x1080 canvas with a centred pivot starts at (-960,
    // -540).
    return Rect{-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (t->object().GetComponent<Canvas>()) return false;
    return true;
}

void Canvas::Drive() {
    // A nested canvas is laid out as part of the outer one, so fitting it to the screen here would
    // override its place there.
    if (!isScreenSpace() || !isRootCanvas()) return;
    vec2 screen = screenSize();
    float s = scale();
    Transform& t = transform();
    // Half the screen is the centre in pixels, which matches the centred pivot given to the
    // RectTransform below.
    vec3 position(screen * 0.5f, 0);
    if (t.localPosition() != position) t.SetLocalPosition(position);
    if (t.localScale() != vec3(s)) t.SetLocalScale(vec3(s));
    if (t.localRotation() != kIdentity) t.SetLocalRotation(kIdentity);
    if (RectTransform* rt = GetComponent<RectTransform>()) {
        // Dividing by the scale turns pixels into canvas units: 1280x720 at scale 2/3 gives
        // 1920x1080.
        vec2 size = screen / s;
        if (rt->sizeDelta() != size || rt->anchorMin() != vec2(0) || rt->anchorMax() != vec2(0) ||
            rt->pivot() != vec2(0.5f))
            rt->DriveAsCanvas(size);
    }
}

}  // namespace kw
