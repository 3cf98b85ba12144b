#pragma once
// Small pieces the joystick and the look zone share.
#include "engine/core/Reflect.h"
#include "engine/ui/RectTransform.h"

namespace kw::controls {

// Negates x and/or y.
inline vec2 Inverted(vec2 v, bool invertX, bool invertY) {
    if (invertX) v.x = -v.x;
    if (invertY) v.y = -v.y;
    return v;
}

// Sets an element's anchored position when the element exists.
inline void PlaceIfSet(const Ref<RectTransform>& rect, vec2 anchoredPosition) {
    if (RectTransform* r = rect.Get()) r->SetAnchoredPosition(anchoredPosition);
}

// Activates or deactivates an object when it exists.
inline void SetActiveIfSet(Object* target, bool active) {
    if (target) target->SetActive(active);
}

// The device reports no touches at all (a lost finger, or only a mouse pointer).
bool NoTouches(const Component& asking);

}  // namespace kw::controls
