/*
 * Turns one finger's drag into per-frame look movement. The pointer handlers just record positions
 * and move the marker; Update takes the difference since its last run, applies inversion and
 * sensitivity, and raises the output event. Several drags within one frame therefore add up to one
 * emission. Pressed gates Update and the drag and up handlers, while PointerId decides whether a
 * new press is accepted, so both have to be reset together.
 */
#include "game/controls/UIVirtualTouchZoneLook.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/ui/PointerEvent.h"
#include "game/controls/ControlMath.h"

namespace kw {

void UIVirtualTouchZoneLook::Reflect(TypeBuilder<UIVirtualTouchZoneLook>& t) {
    t.RequiredField("containerRect", &UIVirtualTouchZoneLook::containerRect)
        .Field("handleRect", &UIVirtualTouchZoneLook::handleRect)
        .Field("magnitudeMultiplier", &UIVirtualTouchZoneLook::magnitudeMultiplier)
        .Field("invertXOutputValue", &UIVirtualTouchZoneLook::invertXOutputValue)
        .Field("invertYOutputValue", &UIVirtualTouchZoneLook::invertYOutputValue)
        .Field("pointerDownPosition", &UIVirtualTouchZoneLook::pointerDownPosition)
        .Field("currentPointerPosition", &UIVirtualTouchZoneLook::currentPointerPosition)
        .Field("touchZoneOutputEvent", &UIVirtualTouchZoneLook::touchZoneOutputEvent)
        .Field("Pressed", &UIVirtualTouchZoneLook::Pressed)
        .Field("PointerId", &UIVirtualTouchZoneLook::PointerId)
        .Field("handlePos", &UIVirtualTouchZoneLook::handlePos)
        .Field("TouchDist", &UIVirtualTouchZoneLook::TouchDist)
        .Method("OutputPointerEventValue", &UIVirtualTouchZoneLook::OutputPointerEventValue)
        .Method("SetupHandle", &UIVirtualTouchZoneLook::SetupHandle);
}

void UIVirtualTouchZoneLook::Start() {
    if (!containerRect) ReportMissing(*this, "containerRect", "the look zone takes no presses");
    PointerId = -1;
    SetupHandle();
}

void UIVirtualTouchZoneLook::OnEnable() { SetupHandle(); }

// Unlike the joystick's method of the same name, this one emits a zero, so enabling and starting
// the zone both send one. The two finger positions are left as they are, because the next press
// overwrites both before Update reads them.
void UIVirtualTouchZoneLook::SetupHandle() {
    Pressed = false;
    PointerId = -1;
    OutputPointerEventValue(vec2(0));
    UpdateHandleRectPosition(handlePos);
}

void UIVirtualTouchZoneLook::OnPointerDown(const PointerEvent& event) {
    if (PointerId != -1) return;
    RectTransform* zone = containerRect.Get();
    if (!zone || !ScreenToLocalPoint(*zone, event.position, event.pressEventCamera, pointerDownPosition)) return;
    Pressed = true;
    // Both positions start equal, so the press itself turns nothing: movement appears once a drag
    // changes the current position.
    currentPointerPosition = pointerDownPosition;
    PointerId = event.pointerId;
    UpdateHandleRectPosition(pointerDownPosition);
}

void UIVirtualTouchZoneLook::OnDrag(const PointerEvent& event) {
    if (!Pressed || event.pointerId != PointerId) return;
    RectTransform* zone = containerRect.Get();
    if (!zone) return;
    ScreenToLocalPoint(*zone, event.position, event.pressEventCamera, currentPointerPosition);
    UpdateHandleRectPosition(currentPointerPosition);
}

void UIVirtualTouchZoneLook::Update() {
    if (!Pressed) return;
    // The reset emits a zero and clears Pressed, so a lost finger costs one emission and the
    // following frames return at the first test.
    if (controls::NoTouches(*this)) {
        SetupHandle();
        return;
    }
    // From (100, 50) to (112, 46) the movement is (12, -4); without inversion and at the default
    // multiplier of 50, (600, -200) is emitted.
    TouchDist = ApplyInversionFilter(currentPointerPosition - pointerDownPosition);
    // Moves the reference point up to the finger. Without this the whole distance from the press
    // would be sent again every frame, and a resting finger would keep the camera turning.
    pointerDownPosition = currentPointerPosition;
    OutputPointerEventValue(TouchDist * magnitudeMultiplier);
}

void UIVirtualTouchZoneLook::OnPointerUp(const PointerEvent& event) {
    if (!Pressed || event.pointerId != PointerId) return;
    ReleasePointer();
    Pressed = false;
}

void UIVirtualTouchZoneLook::OnDisable() {
    Pressed = false;
    ReleasePointer();
}

// Leaves Pressed to its callers, which both clear it. The zero goes out so that the last movement
// is not the last value the listeners received. TouchDist keeps its old value.
void UIVirtualTouchZoneLook::ReleasePointer() {
    PointerId = -1;
    pointerDownPosition = currentPointerPosition = vec2(0);
    OutputPointerEventValue(vec2(0));
    UpdateHandleRectPosition(handlePos);
}

void UIVirtualTouchZoneLook::OutputPointerEventValue(vec2 pointerPosition) {
    touchZoneOutputEvent.Invoke(pointerPosition);
}

void UIVirtualTouchZoneLook::UpdateHandleRectPosition(vec2 newPosition) {
    controls::PlaceIfSet(handleRect, newPosition);
}

vec2 UIVirtualTouchZoneLook::ApplyInversionFilter(vec2 p) {
    return controls::Inverted(p, invertXOutputValue, invertYOutputValue);
}

float UIVirtualTouchZoneLook::InvertValue(float value) { return -value; }

void UIVirtualTouchZoneLook::SetObjectActiveState(Object* targetObject, bool newState) {
    controls::SetActiveIfSet(targetObject, newState);
}

}  // namespace kw
