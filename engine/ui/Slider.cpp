/*
 * Keeps a value within its limits and shows it by moving the anchors of the fill and handle. Once
 * awake, changes from code and pointers meet in Set, which fits, stores, redraws and then
 * notifies; FollowPointer gets there by turning a screen point into a fraction of the track.
 * Before Awake loaded numbers are stored unfitted, and Awake fits the value once without
 * notifying.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/core/TypeBuilder.h"
#include "engine/ui/RectTransform.h"

namespace kw {

void Slider::Reflect(TypeBuilder<Slider>& t) {
    t.Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Field("direction", &Slider::direction)
        .Property("minValue", &Slider::minValue, &Slider::LoadMin)
        .Property("maxValue", &Slider::maxValue, &Slider::LoadMax)
        .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::LoadWhole)
        .Property("value", &Slider::value, &Slider::LoadValue)
        .Field("onValueChanged", &Slider::onValueChanged)
        .Method("SetValue", &Slider::SetValue);
}

void Slider::LoadMin(float v) {
    if (awake_) return SetMinValue(v);
    if (std::isfinite(v)) min_ = v;
}
void Slider::LoadMax(float v) {
    if (awake_) return SetMaxValue(v);
    if (std::isfinite(v)) max_ = v;
}
void Slider::LoadWhole(bool on) {
    if (awake_) return SetWholeNumbers(on);
    whole_ = on;
}
void Slider::LoadValue(float v) {
    if (awake_) return SetValueWithoutNotify(v);
    // Fitting here would cut a value of 5 to the default maximum of 1 if maxValue 10 were read
    // later.
    if (std::isfinite(v)) value_ = v;
}

void Slider::Awake() {
    Selectable::Awake();
    awake_ = true;
    value_ = Fit(value_);
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

float Slider::Fit(float v) const {
    // std::clamp needs lo <= hi, so crossed limits are ordered first: min 10 and max 0 still allow
    // 0 to 10.
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    return whole_ ? std::round(v) : v;
}

float Slider::normalizedValue() const { return min_ == max_ ? 0.0f : InverseLerp(min_, max_, value_); }

void Slider::Set(float v, bool notify) {
    if (!std::isfinite(v)) return;
    v = Fit(v);
    if (v == value_) {
        // An equal value may still need redrawing: raising the maximum from 1 to 4 moves a value
        // of 1 from the end to a quarter.
        UpdateVisuals();
        return;
    }
    value_ = v;
    UpdateVisuals();
    // Raised last, so a listener reads the stored value and may set another one from inside the
    // call.
    if (notify) onValueChanged.Invoke(v);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }
void Slider::SetNormalizedValue(float t) {
    if (std::isfinite(t)) Set(LerpUnclamped(min_, max_, Clamp01(t)), true);
}

void Slider::SetMinValue(float v) {
    if (!std::isfinite(v) || v == min_) return;
    min_ = v;
    Set(value_, true);
}

void Slider::SetMaxValue(float v) {
    if (!std::isfinite(v) || v == max_) return;
    max_ = v;
    Set(value_, true);
}

void Slider::SetWholeNumbers(bool on) {
    if (on == whole_) return;
    whole_ = on;
    Set(value_, true);
}

void Slider::UpdateVisuals() {
    float n = normalizedValue();
    bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    int axis = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom ? 1 : 0;
    if (RectTransform* fill = fillRect.Get()) {
        vec2 lo = fill->anchorMin(), hi = fill->anchorMax();
        // Just the slider's axis is changed; the other keeps its anchors. At n = 0.25 a reversed
        // fill spans 0.75 to 1, with the handle at 0.75.
        lo[axis] = reverse ? 1 - n : 0;
        hi[axis] = reverse ? 1 : n;
        if (lo != fill->anchorMin()) fill->SetAnchorMin(lo);
        if (hi != fill->anchorMax()) fill->SetAnchorMax(hi);
    }
    if (RectTransform* handle = handleRect.Get()) {
        vec2 lo = handle->anchorMin(), hi = handle->anchorMax();
        lo[axis] = hi[axis] = reverse ? 1 - n : n;
        if (lo != handle->anchorMin()) handle->SetAnchorMin(lo);
        if (hi != handle->anchorMax()) handle->SetAnchorMax(hi);
    }
}

void Slider::FollowPointer(const PointerEvent& event) {
    RectTransform* track = nullptr;
    // The parts' anchors are fractions of their parent, so the pointer is measured against that
    // same rectangle.
    for (RectTransform* part : {handleRect.Get(), fillRect.Get()})
        if (!track && part && part->transform().parent())
            track = part->transform().parent()->object().GetComponent<RectTransform>();
    if (!track) track = GetComponent<RectTransform>();
    if (!track) return;
    vec2 local;
    if (!ScreenToLocalPoint(*track, event.position, event.pressEventCamera, local)) return;
    Rect r = track->rect();
    int axis = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom ? 1 : 0;
    float length = r.size()[axis];
    // Written as a negation so that a NaN length is turned away along with zero.
    if (!(length > 0)) return;
    // The rectangle is relative to its pivot: a 200 wide track with a centred pivot starts at
    // -100, so local 50 gives 150 / 200 = 0.75, or 0.25 when reversed.
    float t = (local[axis] - r.min()[axis]) / length;
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEvent& event) {
    // The base runs first to count the press, which OnDrag relies on through isPointerDown.
    Selectable::OnPointerDown(event);
    if (event.button == PointerButton::Left && IsInteractable()) FollowPointer(event);
}

void Slider::OnDrag(const PointerEvent& event) {
    if (event.button == PointerButton::Left && IsInteractable() && isPointerDown()) FollowPointer(event);
}

}  // namespace kw
