#pragma once
// What a behaviour's pointer hooks (OnPointerDown, OnPointerUp, OnPointerClick, OnPointerEnter,
// OnPointerExit, OnDrag) receive from the event system: which pointer, where it is, where it was
// pressed, and through which camera the press was seen.
#include "engine/math/Math.h"

namespace kw {

class Camera;
class Object;

enum class PointerButton { Left, Right, Middle };

// Pointer ids: a finger keeps its touch id (0, 1, ...) from going down to lifting; the mouse's
// buttons are -1 (left), -2 (right) and -3 (middle).
inline constexpr int kMouseLeftPointer = -1;
inline constexpr int kMouseRightPointer = -2;
inline constexpr int kMouseMiddlePointer = -3;

struct PointerEvent {
    int pointerId = 0;
    PointerButton button = PointerButton::Left;
    bool isTouch = false;
    vec2 position{0, 0};       // screen pixels, origin bottom-left
    vec2 delta{0, 0};          // movement since the previous frame
    vec2 pressPosition{0, 0};  // where the current (or last) press started
    // The camera through which the press's hit was seen: nullptr for screen-space canvases, the
    // main camera for world-space canvases and 3D colliders. Screen-to-local conversions take it.
    const Camera* pressEventCamera = nullptr;
    // The same for what the pointer is over now.
    const Camera* enterEventCamera = nullptr;
    Object* hitObject = nullptr;    // the object hit now (before bubbling), nullptr for nothing
    Object* pressObject = nullptr;  // the object that took the press, while pressed
    bool dragging = false;          // moved past the drag threshold since the press
    // A hit on a 3D collider: the point and surface normal in world space.
    bool hit3D = false;
    vec3 worldPosition{0, 0, 0};
    vec3 worldNormal{0, 0, 0};
};

}  // namespace kw
