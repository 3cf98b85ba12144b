#pragma once
// A value between minValue and maxValue, set by code or by pressing and dragging along the
// slider's track. The track is the parent rectangle of the handle (else of the fill, else the
// slider's own rectangle); the fill's anchors span from the track's start to the value and the
// handle's anchors sit at the value.
//
// With wholeNumbers the value is rounded to the nearest whole number (halves away from zero).
// onValueChanged carries the new value, to listeners added in code and to operations wired in a
// scene (a float argument, or none); it is raised only when the value really changes, whether code
// or a pointer changed it. SetValueWithoutNotify changes it silently.
#include "engine/ui/Selectable.h"

namespace kw {

class RectTransform;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
KW_ENUM_NAMES(SliderDirection, "LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom")

class Slider : public Selectable {
public:
    KW_COMPONENT(Slider, Selectable)
    static void Reflect(TypeBuilder<Slider>& t);

    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    Event<float> onValueChanged;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    bool wholeNumbers() const { return whole_; }
    float value() const { return value_; }
    // The value's place between min and max, 0 to 1.
    float normalizedValue() const;
    // Each re-fits the value (and notifies when that changes it); non-finite numbers are ignored.
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool on);
    void SetValue(float v);
    void SetNormalizedValue(float t);
    void SetValueWithoutNotify(float v);

    void Awake() override;
    void OnEnable() override;
    void OnPointerDown(const PointerEvent& event) override;
    void OnDrag(const PointerEvent& event) override;

private:
    // Scene fields: before Awake they are stored as given (the file's key order must not clamp a
    // value against a maximum not read yet); from Awake on they behave as the setters.
    void LoadMin(float v);
    void LoadMax(float v);
    void LoadWhole(bool on);
    void LoadValue(float v);
    void Set(float v, bool notify);
    float Fit(float v) const;
    void UpdateVisuals();
    void FollowPointer(const PointerEvent& event);

    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
    bool awake_ = false;
};

}  // namespace kw
