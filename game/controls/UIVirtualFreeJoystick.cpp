/*
 * Turns one pointer's drag into a walk vector. A press in the touch area claims the joystick and
 * moves the base under it; each drag by that pointer is scaled by the base size, sent through the
 * output event and shown by the knob. Three paths lead to Release: the pointer going up, a fixed
 * step that finds no touches, and the component being disabled. The held_ flag and pointerID are
 * set together on the press and cleared together in SetupHandle, and the handlers test them before
 * acting.
 */
#include "game/controls/UIVirtualFreeJoystick.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/ui/PointerEvent.h"
#include "game/controls/ControlMath.h"

namespace kw {

void UIVirtualFreeJoystick::Reflect(TypeBuilder<UIVirtualFreeJoystick>& t) {
    t.RequiredField("baseRect", &UIVirtualFreeJoystick::baseRect)
        .RequiredField("containerRect", &UIVirtualFreeJoystick::containerRect)
        .Field("handleRect", &UIVirtualFreeJoystick::handleRect)
        .Field("joystickRange", &UIVirtualFreeJoystick::joystickRange)
        .Field("magnitudeMultiplier", &UIVirtualFreeJoystick::magnitudeMultiplier)
        .Field("invertXOutputValue", &UIVirtualFreeJoystick::invertXOutputValue)
        .Field("invertYOutputValue", &UIVirtualFreeJoystick::invertYOutputValue)
        .Field("pointerDownPosition", &UIVirtualFreeJoystick::pointerDownPosition)
        .Field("joystickOutputEvent", &UIVirtualFreeJoystick::joystickOutputEvent)
        .Field("startPos", &UIVirtualFreeJoystick::startPos)
        .Field("pointerID", &UIVirtualFreeJoystick::pointerID)
        .Field("clampedPosition", &UIVirtualFreeJoystick::clampedPosition)
        .Field("outputPosition", &UIVirtualFreeJoystick::outputPosition)
        .Field("position", &UIVirtualFreeJoystick::position)
        .Method("OutputPointerEventValue", &UIVirtualFreeJoystick::OutputPointerEventValue)
        .Method("SetupHandle", &UIVirtualFreeJoystick::SetupHandle);
}

void UIVirtualFreeJoystick::Start() {
    // A missing rect is reported, not fatal: the press and drag handlers test for it again.
    // Without containerRect a press still holds the joystick, but its drags emit nothing.
    if (!baseRect) ReportMissing(*this, "baseRect", "the joystick takes no presses");
    if (!containerRect) ReportMissing(*this, "containerRect", "the joystick cannot follow drags");
    SetupHandle();
}

// Emits nothing itself, so Start sends no walk value; Release sends the zero before calling it.
void UIVirtualFreeJoystick::SetupHandle() {
    pointerID = -1;
    held_ = false;
    UpdateContainerRectPosition(startPos);
    UpdateHandleRectPosition(vec2(0));
}

// The output goes back to zero and the joystick to its resting place.
void UIVirtualFreeJoystick::Release() {
    OutputPointerEventValue(vec2(0));
    SetupHandle();
}

void UIVirtualFreeJoystick::OnPointerDown(const PointerEvent& event) {
    RectTransform* area = baseRect.Get();
    if (!area || !ScreenToLocalPoint(*area, event.position, event.pressEventCamera, pointerDownPosition)) return;
    // A later finger stops here, so the base stays under the first finger and pointerID stays its
    // own.
    if (held_) return;
    pointerID = event.pointerId;
    held_ = true;
    UpdateContainerRectPosition(pointerDownPosition);
    UpdateHandleRectPosition(vec2(0));
}

void UIVirtualFreeJoystick::OnDrag(const PointerEvent& event) {
    if (!held_ || event.pointerId != pointerID) return;
    RectTransform* base = containerRect.Get();
    if (!base) return;
    // The point is taken in the base's own space, and the press has already moved the base, so
    // deflection is measured from where the finger landed.
    ScreenToLocalPoint(*base, event.position, event.pressEventCamera, position);
    position = ApplySizeDelta(position);
    clampedPosition = ClampValuesToMagnitude(position);
    // The output takes the unclamped position and the knob the clamped one. With a base 200 wide,
    // a drag to x = 100 gives 100 / 200 * 2.5 = 1.25: at the default settings 1.25 is emitted,
    // while the knob stops at 1 * 50 = 50.
    outputPosition = ApplyInversionFilter(position);
    OutputPointerEventValue(outputPosition * magnitudeMultiplier);
    UpdateHandleRectPosition(clampedPosition * joystickRange);
}

void UIVirtualFreeJoystick::OnPointerUp(const PointerEvent& event) {
    if (held_ && event.pointerId == pointerID) Release();
}

// Covers a touch that ends without a pointer-up reaching this component; otherwise the last walk
// vector would stay in force.
void UIVirtualFreeJoystick::FixedUpdate() {
    if (held_ && controls::NoTouches(*this)) Release();
}

void UIVirtualFreeJoystick::OnDisable() { Release(); }

void UIVirtualFreeJoystick::OutputPointerEventValue(vec2 pointerPosition) {
    joystickOutputEvent.Invoke(pointerPosition);
}

void UIVirtualFreeJoystick::UpdateContainerRectPosition(vec2 newPosition) {
    controls::PlaceIfSet(containerRect, newPosition);
}

void UIVirtualFreeJoystick::UpdateHandleRectPosition(vec2 newPosition) {
    controls::PlaceIfSet(handleRect, newPosition);
}

// Scales each axis by the base's size on that axis, so a deflection of 1 is reached at 0.4 of the
// size: 80 / 200 * 2.5 = 1.
vec2 UIVirtualFreeJoystick::ApplySizeDelta(vec2 p) {
    const vec2 size = containerRect ? containerRect->sizeDelta() : vec2(0);
    // A base without size gives no deflection rather than an infinite one.
    return vec2(size.x != 0 ? p.x / size.x * 2.5f : 0.0f, size.y != 0 ? p.y / size.y * 2.5f : 0.0f);
}

// Shortens without turning: (3, 4) has length 5 and becomes (0.6, 0.8). A vector of length 1 or
// less is returned unchanged, so zero is never divided by its length.
vec2 UIVirtualFreeJoystick::ClampValuesToMagnitude(vec2 p) {
    const float length = glm::length(p);
    return length > 1.0f ? p / length : p;
}

vec2 UIVirtualFreeJoystick::ApplyInversionFilter(vec2 p) {
    return controls::Inverted(p, invertXOutputValue, invertYOutputValue);
}

float UIVirtualFreeJoystick::InvertValue(float value) { return -value; }

void UIVirtualFreeJoystick::SetObjectActiveState(Object* targetObject, bool newState) {
    controls::SetActiveIfSet(targetObject, newState);
}

}  // namespace kw
