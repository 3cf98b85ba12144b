#pragma once
// The walk control of the touch canvas. The base rests at startPos; a finger pressing anywhere in
// the touch area (baseRect) moves the base to the press point and holds the joystick; dragging
// moves the knob within joystickRange and emits the walk vector on every drag; lifting that finger,
// losing every touch or disabling the component parks the base again and emits (0, 0).
//
// Only the first finger counts; other fingers are ignored until it lifts. A press made while the
// device reports no touches (a mouse pointer) is released at the next fixed step, so the joystick
// works with touches only. The mouse's left pointer has id -1, the same as "free" in pointerID, so
// whether a press holds the joystick is kept apart from the id (isHeld).
#include "engine/core/Reflect.h"

namespace kw {

class RectTransform;

class UIVirtualFreeJoystick : public Behaviour {
public:
    KW_COMPONENT(UIVirtualFreeJoystick, Behaviour)

    Ref<RectTransform> baseRect;       // the touch area in which a press may start
    Ref<RectTransform> containerRect;  // the base; moved to the press point
    Ref<RectTransform> handleRect;     // the knob, a child of the base
    float joystickRange = 50;          // knob travel at full deflection, canvas units
    float magnitudeMultiplier = 1;     // factor applied to the emitted vector
    bool invertXOutputValue = false;
    bool invertYOutputValue = false;
    vec2 pointerDownPosition{0, 0};   // press point in the touch area's local coordinates
    Event<vec2> joystickOutputEvent;  // the walk output
    vec2 startPos{-117, -73};         // rest anchored position of the base
    int pointerID = -1;               // finger holding the joystick; -1 = free
    vec2 clampedPosition{0, 0};       // knob direction, length at most 1
    vec2 outputPosition{0, 0};        // last emitted vector before magnitudeMultiplier
    vec2 position{0, 0};              // last drag point scaled by the base size

    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void OnPointerDown(const PointerEvent& event) override;
    void OnDrag(const PointerEvent& event) override;
    void OnPointerUp(const PointerEvent& event) override;

    // A press holds the joystick (from the press to its release).
    bool isHeld() const { return held_; }

    // Raises joystickOutputEvent with the vector.
    void OutputPointerEventValue(vec2 pointerPosition);

    void SetupHandle();
    void UpdateContainerRectPosition(vec2 newPosition);
    void UpdateHandleRectPosition(vec2 newPosition);
    vec2 ApplySizeDelta(vec2 position);
    vec2 ClampValuesToMagnitude(vec2 position);
    vec2 ApplyInversionFilter(vec2 position);
    float InvertValue(float value);
    void SetObjectActiveState(Object* targetObject, bool newState);

    static void Reflect(TypeBuilder<UIVirtualFreeJoystick>& t);

private:
    // Frees the joystick: emits (0, 0) and parks base and knob.
    void Release();

    bool held_ = false;
};

}  // namespace kw
