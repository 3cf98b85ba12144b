#pragma once
// The camera-orbit control of the touch canvas: one finger drags in the zone, and every frame the
// zone emits the finger's movement since the previous emission (canvas units) times
// magnitudeMultiplier, the look sensitivity that ControlSetup sets and persists.
//
// The emission happens in Update: after the frame's pointer events have moved the finger and
// before any LateUpdate, so the controller's camera rotation (a LateUpdate) turns the camera by
// the movement of the same frame, whatever order the two were enabled in.
//
// Only the first finger counts. A finger resting still emits (0, 0) every frame. When the device
// reports no touches at all (a mouse pointer, a lost finger) the zone resets in that frame's
// Update, so it works with touches only.
#include "engine/core/Reflect.h"

namespace kw {

class RectTransform;

class UIVirtualTouchZoneLook : public Behaviour {
public:
    KW_COMPONENT(UIVirtualTouchZoneLook, Behaviour)

    Ref<RectTransform> containerRect;  // the zone; finger positions are taken in its local units
    Ref<RectTransform> handleRect;     // a marker that follows the finger
    float magnitudeMultiplier = 50;    // look sensitivity
    bool invertXOutputValue = false;
    bool invertYOutputValue = false;
    vec2 pointerDownPosition{0, 0};     // finger position at the previous emission
    vec2 currentPointerPosition{0, 0};  // latest finger position
    Event<vec2> touchZoneOutputEvent;   // the look output
    bool Pressed = false;               // a finger is on the zone
    int PointerId = -1;                 // finger in use; -1 = none
    vec2 handlePos{124, -260};          // rest anchored position of the marker
    vec2 TouchDist{0, 0};               // last per-frame movement after inversion

    void Start() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnPointerDown(const PointerEvent& event) override;
    void OnDrag(const PointerEvent& event) override;
    void OnPointerUp(const PointerEvent& event) override;

    // Raises touchZoneOutputEvent with the vector.
    void OutputPointerEventValue(vec2 pointerPosition);

    void SetupHandle();
    void UpdateHandleRectPosition(vec2 newPosition);
    vec2 ApplyInversionFilter(vec2 position);
    float InvertValue(float value);
    void SetObjectActiveState(Object* targetObject, bool newState);

    static void Reflect(TypeBuilder<UIVirtualTouchZoneLook>& t);

private:
    // Lets go of the finger: clears both positions, emits (0, 0), parks the marker.
    void ReleasePointer();
};

}  // namespace kw
