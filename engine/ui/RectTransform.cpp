/*
 * Computes rectangles from anchors, pivot and size, keeps the transform's local position in step
 * with them, and converts screen points to local ones. Position is the anchor reference point in
 * the parent's rectangle plus an anchored offset. The transform can also be moved directly, so the
 * last reference and local position written are remembered and SyncFromTransform folds any
 * difference back into the offset. That has to happen before a new position is written, or the
 * direct move is lost.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/core/TypeBuilder.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"

namespace kw {

namespace {

// One counter for the whole process; it tells that something changed, not what or where.
uint64_t gUiStructureStamp = 1;

bool Finite(vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

void MarkUiStructureChanged() { ++gUiStructureStamp; }
uint64_t UiStructureStamp() { return gUiStructureStamp; }

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Property("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin)
        .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax)
        .Property("pivot", &RectTransform::pivot, &RectTransform::SetPivot)
        .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta)
        .Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition);
}

void RectTransform::Awake() { MarkUiStructureChanged(); }
void RectTransform::OnEnable() { MarkUiStructureChanged(); }
void RectTransform::OnDisable() { MarkUiStructureChanged(); }
void RectTransform::OnDestroy() { MarkUiStructureChanged(); }

void RectTransform::SyncFromTransform() const {
    vec3 lp = transform().localPosition();
    if (lp.x != lastLocal_.x || lp.y != lastLocal_.y) {
        // With the reference at (100, 50), a transform moved directly to (130, 50) gets the offset
        // (30, 0). Depth is not tracked.
        anchored_ = vec2(lp) - lastReference_;
        lastLocal_ = vec2(lp);
    }
}

vec2 RectTransform::anchoredPosition() const {
    SyncFromTransform();
    return anchored_;
}

vec2 RectTransform::AnchorReference(const Rect& parent) const {
    // The pivot picks a point between the anchors: in a parent from (-100, -50) sized 200 by 100,
    // anchors (0, 0) to (0.5, 1) and a centred pivot give (-50, 0).
    return parent.min() + parent.size() * (anchorMin_ + (anchorMax_ - anchorMin_) * pivot_);
}

void RectTransform::Place(vec2 reference) {
    SyncFromTransform();
    vec3 lp = transform().localPosition();
    // An unchanged reference keeps the transform exactly where it is (no rounding creeps in).
    vec2 want = reference == lastReference_ ? vec2(lp) : reference + anchored_;
    if (want.x != lp.x || want.y != lp.y) transform().SetLocalPosition(vec3(want, lp.z));
    lastReference_ = reference;
    // Recorded so that the next sync does not mistake this write for a move from outside.
    lastLocal_ = want;
}

Canvas* RectTransform::rootCanvas() const {
    Canvas* found = nullptr;
    // Does not stop at the first canvas: the last one found is the outermost, and nested canvases
    // are passed over.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Canvas* c = t->object().GetComponent<Canvas>()) found = c;
    return found;
}

bool RectTransform::IsCanvasRoot() const {
    Canvas* c = GetComponent<Canvas>();
    return c && c->isRootCanvas();
}

Rect RectTransform::ParentRect() const {
    if (IsCanvasRoot()) return Rect{};
    // Ancestors with neither a root canvas nor a RectTransform are skipped, so plain grouping
    // objects do not break the layout.
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        const Object& o = t->object();
        if (Canvas* c = o.GetComponent<Canvas>(); c && c->isRootCanvas()) return c->rect();
        if (RectTransform* r = o.GetComponent<RectTransform>()) return r->rect();
    }
    return Rect{};
}

Rect RectTransform::rect() const {
    // A root canvas supplies its own rectangle, which ends the recursion between rect() and
    // ParentRect().
    if (Canvas* c = GetComponent<Canvas>(); c && c->isRootCanvas()) return c->rect();
    Rect parent = ParentRect();
    // Anchors (0, 0) to (1, 0) with sizeDelta (-20, 30) in a parent 200 wide give 180 by 30. With
    // a centred pivot the rectangle starts at (-90, -15), as the pivot is the local origin.
    vec2 size = sizeDelta_ + (anchorMax_ - anchorMin_) * parent.size();
    return Rect{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Rect RectTransform::Layout(const Rect& parent) {
    vec2 size = sizeDelta_ + (anchorMax_ - anchorMin_) * parent.size();
    // Unlike rect(), this also moves the transform, and it takes the parent's rectangle from the
    // caller instead of walking up for it.
    Place(AnchorReference(parent));
    return Rect{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

void RectTransform::DriveAsCanvas(vec2 size) {
    // Sets the fields directly and leaves the transform alone; the setters would ignore a size
    // that is not finite and this does not.
    anchorMin_ = anchorMax_ = vec2(0, 0);
    pivot_ = vec2(0.5f, 0.5f);
    sizeDelta_ = size;
}

std::array<vec3, 4> RectTransform::GetWorldCorners() const {
    Rect r = rect();
    const mat4& m = transform().localToWorld();
    auto at = [&](float x, float y) { return vec3(m * vec4(x, y, 0, 1)); };
    // In local axes: bottom left, top left, top right, bottom right.
    return {at(r.x, r.y), at(r.x, r.y + r.height), at(r.x + r.width, r.y + r.height), at(r.x + r.width, r.y)};
}

void RectTransform::SetAnchorMin(vec2 v) {
    // A value that is not finite would spread into the transform, so it is ignored and the old one
    // stays.
    if (!Finite(v)) return;
    // Done while the old reference still applies; Place then keeps the offset, so the element
    // shifts along with its anchor.
    SyncFromTransform();
    anchorMin_ = v;
    if (!IsCanvasRoot()) Place(AnchorReference(ParentRect()));
}

void RectTransform::SetAnchorMax(vec2 v) {
    if (!Finite(v)) return;
    SyncFromTransform();
    anchorMax_ = v;
    if (!IsCanvasRoot()) Place(AnchorReference(ParentRect()));
}

void RectTransform::SetPivot(vec2 v) {
    if (!Finite(v)) return;
    SyncFromTransform();
    pivot_ = v;
    if (!IsCanvasRoot()) Place(AnchorReference(ParentRect()));
}

void RectTransform::SetSizeDelta(vec2 v) {
    if (!Finite(v)) return;
    // The element's own reference does not depend on its size, so nothing is placed here.
    sizeDelta_ = v;
}

void RectTransform::SetAnchoredPosition(vec2 v) {
    if (!Finite(v)) return;
    SyncFromTransform();
    anchored_ = v;
    // A root canvas has no parent rectangle to measure from, so its last reference is kept.
    vec2 reference = IsCanvasRoot() ? lastReference_ : AnchorReference(ParentRect());
    vec3 lp = transform().localPosition();
    vec2 want = reference + v;
    if (want.x != lp.x || want.y != lp.y) transform().SetLocalPosition(vec3(want, lp.z));
    lastReference_ = reference;
    lastLocal_ = want;
}

// ---------------------------------------------------------------- screen points

namespace {

// An element turned this close to edge on (the sine of its angle to the screen) is seen as a line.
constexpr float kEdgeOn = 1e-5f;

// Solves screen = o + a * x + b * y for a plane seen straight along the screen's depth.
bool SolveFlat(const mat4& m, vec2 screen, vec2& local) {
    vec2 a(m[0]), b(m[1]), o(m[3]);
    float det = a.x * b.y - a.y * b.x;
    // The determinant is compared with the axis lengths, so a small scale alone does not count as
    // edge on. A zero scale makes both sides 0 and fails.
    if (!std::isfinite(det) || std::abs(det) <= kEdgeOn * glm::length(vec3(m[0])) * glm::length(vec3(m[1])))
        return false;
    vec2 d = screen - o;
    // Cramer's rule: a = (2, 0), b = (0, 2), o = (10, 10) and screen (30, 20) give d = (20, 10),
    // det = 4 and local (10, 5).
    local = vec2(b.y * d.x - b.x * d.y, -a.y * d.x + a.x * d.y) / det;
    return Finite(local);
}

bool SolveRay(const mat4& m, const Ray& ray, vec2& local) {
    mat4 inv = glm::inverse(m);
    // In local space the element's plane is z = 0. The w of 1 lets the origin be translated, and
    // the 0 keeps the direction free of it.
    vec3 o = vec3(inv * vec4(ray.origin, 1)), d = vec3(inv * vec4(ray.direction, 0));
    if (!std::isfinite(d.z) || std::abs(d.z) < 1e-9f) return false;
    float s = -o.z / d.z;
    if (!(s >= 0)) return false;  // the plane is behind the camera
    local = vec2(o + d * s);
    return Finite(local);
}

}  // namespace

bool ScreenToLocalPoint(const RectTransform& rect, vec2 screenPoint, const Camera* camera, vec2& localPoint) {
    if (!Finite(screenPoint)) return false;
    Canvas* canvas = rect.rootCanvas();
    // Comes before the matrix is read, so that any change it makes to the canvas is included.
    if (canvas && canvas->isScreenSpace()) canvas->Drive();
    const mat4& m = rect.transform().localToWorld();
    vec2 local;
    // The ray is for canvases outside screen space and needs a camera; without a camera or a
    // canvas the flat solution is used.
    bool ok = canvas && !canvas->isScreenSpace() && camera
                  ? SolveRay(m, camera->ScreenPointToRay(screenPoint, canvas->screenSize()), local)
                  : SolveFlat(m, screenPoint, local);
    // On failure the caller's point is left untouched.
    if (ok) localPoint = local;
    return ok;
}

bool RectangleContainsScreenPoint(const RectTransform& rect, vec2 screenPoint, const Camera* camera) {
    vec2 local;
    return ScreenToLocalPoint(rect, screenPoint, camera, local) && rect.rect().Contains(local);
}

}  // namespace kw
