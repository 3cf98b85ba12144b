#pragma once
// The layout rectangle of a UI element, placed relative to its parent's rectangle.
//
// Anchors (anchorMin, anchorMax) are fractions of the parent's rectangle: equal anchors pin the
// element to a point of the parent, different ones stretch it with the parent. The element's size is
// sizeDelta plus the anchors' span of the parent's size. The pivot (a fraction of the element's own
// size) is the point the element is placed by, turns about and scales about; anchoredPosition is the
// pivot's offset from the anchor reference point (the point between the anchors at the pivot's
// fractions). All of these are in the parent's units (canvas units below a canvas).
//
// The object's Transform stays the one placement of the element: the local position's x and y are
// the anchor reference point plus anchoredPosition, so game code may move an element through either.
// Code that moves the transform moves anchoredPosition with it; when the parent's rectangle
// changes (a new screen size, a parent resized) anchoredPosition stays and the transform follows at
// the next layout pass (the event system runs one every frame before pointers are routed).
// Before an element's first layout, the x and y of its local position count as its anchored position.
//
// An object below a canvas that has no RectTransform passes its parent's rectangle on unchanged.
#include <array>

#include "engine/core/Reflect.h"

namespace kw {

class Camera;
class Canvas;

// An axis-aligned rectangle: x, y is the lower-left corner (y up).
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    vec2 min() const { return {x, y}; }
    vec2 max() const { return {x + width, y + height}; }
    vec2 size() const { return {width, height}; }
    vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

class RectTransform : public Behaviour {
public:
    KW_COMPONENT(RectTransform, Behaviour)
    static void Reflect(TypeBuilder<RectTransform>& t);

    vec2 anchorMin() const { return anchorMin_; }
    vec2 anchorMax() const { return anchorMax_; }
    vec2 pivot() const { return pivot_; }
    vec2 sizeDelta() const { return sizeDelta_; }
    vec2 anchoredPosition() const;
    void SetAnchorMin(vec2 v);
    void SetAnchorMax(vec2 v);
    void SetPivot(vec2 v);
    void SetSizeDelta(vec2 v);
    void SetAnchoredPosition(vec2 v);
    // The lower-left and upper-right corners' offsets from their anchors.
    vec2 offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }
    vec2 offsetMax() const { return anchoredPosition() + sizeDelta_ * (vec2(1) - pivot_); }

    // The rectangle in this element's local units, around its pivot (the pivot is the origin).
    Rect rect() const;
    // Corners in world space, which for a screen-space canvas is screen pixels: lower left, upper
    // left, upper right, lower right.
    std::array<vec3, 4> GetWorldCorners() const;

    // The parent's rectangle in the parent's local units; a canvas-less root has an empty one.
    Rect ParentRect() const;
    // The canvas at the root of this element's UI tree, or nullptr outside any canvas.
    Canvas* rootCanvas() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // ---- the layout pass (EventSystem, Canvas)
    // Places the element in a parent rectangle: computes its rectangle and moves the transform
    // when the anchor reference point moved. Returns the element's rectangle.
    Rect Layout(const Rect& parent);
    // A canvas drives its own element: the size it gives, anchors at the lower left, pivot centred.
    void DriveAsCanvas(vec2 size);

private:
    bool IsCanvasRoot() const;
    vec2 AnchorReference(const Rect& parent) const;
    void SyncFromTransform() const;
    void Place(vec2 reference);

    vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
    vec2 sizeDelta_{100, 100};
    // anchoredPosition as last placed, the reference point it was placed from, and the local
    // position written then: a transform moved since shows a different local position.
    mutable vec2 anchored_{0, 0};
    vec2 lastReference_{0, 0};
    mutable vec2 lastLocal_{0, 0};
};

// Converts a screen point (pixels, origin bottom-left) into a rectangle's local coordinates, in
// the rectangle's plane. Screen-space canvases ignore the camera; a world-space canvas casts the
// camera's ray through the point (without a camera it looks straight along the screen's depth).
// False, leaving localPoint alone, when the point does not meet the plane (an element seen edge
// on) or is not a finite point.
bool ScreenToLocalPoint(const RectTransform& rect, vec2 screenPoint, const Camera* camera, vec2& localPoint);
// True when the screen point falls inside the rectangle (edges included).
bool RectangleContainsScreenPoint(const RectTransform& rect, vec2 screenPoint, const Camera* camera);

// The UI components report their creation, enabling, disabling and destruction here, so the event
// system knows when to rebuild what it keeps of the canvases' trees.
void MarkUiStructureChanged();
uint64_t UiStructureStamp();

}  // namespace kw
