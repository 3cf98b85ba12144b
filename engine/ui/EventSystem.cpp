/*
 * Turns the frame's touches and mouse buttons into pointer events on objects. ProcessPointers
 * brings the cached node and target lists up to date through UpdateLayout, then has UpdatePointer
 * hit test each pointer, move its hover and send its press, drag and release events. The lists are
 * rebuilt only when the structure stamp or a walk of the trees shows a change. Pointer records
 * live across frames, and one that the input stops reporting is ended before it is dropped.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace kw {

EventSystem::EventSystem(World& world, InputState& input) : world_(world), input_(input) {
    canvases_.reserve(8);
    canvasScratch_.reserve(8);
    nodes_.reserve(256);
    targets_.reserve(256);
    worldToLocal_.reserve(16);
    drawOrder_.reserve(256);
    pointers_.reserve(16);
    world_.SetService<EventSystem>(this);
}

EventSystem::~EventSystem() {
    // Clears the service only if it is still this one, so a system attached later stays
    // registered.
    if (world_.service<EventSystem>() == this) world_.SetService<EventSystem>(nullptr);
}

EventSystem* EventSystem::Of(const World& world) { return world.service<EventSystem>(); }

// ---------------------------------------------------------------- the canvases' trees

bool EventSystem::SameSubtree(const Transform& t, size_t& index) const {
    // Follows the same parent-first order as AddSubtree, so one running index is enough to compare
    // the trees. The stored pointer is compared but not followed, since its object may be gone.
    if (index >= nodes_.size() || nodes_[index].transform != &t) return false;
    ++index;
    for (const Transform* c : t.children())
        if (c->object().activeInHierarchy() && !SameSubtree(*c, index)) return false;
    return true;
}

// Every change that adds, removes, enables or disables a UI component moves the structure stamp;
// what is left (objects moved to another parent, plain objects switched on or off) shows in the
// walk. The stamp is checked first: while it is unchanged no kept canvas has been destroyed.
bool EventSystem::TreeUnchanged() const {
    if (builtStamp_ != UiStructureStamp()) return false;
    size_t index = 0;
    for (const CanvasEntry& c : canvases_) {
        // These are plain fields whose assignment moves no stamp, so they are compared with the
        // copies taken by Rebuild.
        if (c.canvas->sortingOrder != c.order || c.canvas->isScreenSpace() != c.screenSpace) return false;
        if (!SameSubtree(c.canvas->transform(), index)) return false;
    }
    // Nodes left over mean that something at the end of the last tree has gone.
    return index == nodes_.size();
}

void EventSystem::AddSubtree(Transform& t, int parent, int canvas) {
    Node n;
    n.transform = &t;
    n.rect = t.object().GetComponent<RectTransform>();
    n.parent = parent;
    n.canvas = canvas;
    int index = int(nodes_.size());
    // The parent is appended before its children, so its index is always lower. UpdateLayout
    // depends on this to place the nodes in one pass.
    nodes_.push_back(n);
    // Graphics switched on or off later move the structure stamp, so the tree is built again.
    if (Graphic* g = t.object().GetComponent<Graphic>(); g && g->isActiveAndEnabled()) {
        Target target;
        target.graphic = g;
        target.node = index;
        if (!canvases_[size_t(canvas)].screenSpace) {
            // Reserves a matrix slot; UpdateLayout fills it because the new target is not yet
            // valid.
            target.worldMatrix = int(worldToLocal_.size());
            worldToLocal_.emplace_back(1.0f);
        }
        targets_.push_back(target);
        // Pushed together with targets_, so both lists share indices and drawRect(index) belongs
        // to drawOrder()[index].
        drawOrder_.push_back(g);
    }
    for (Transform* c : t.children())
        if (c->object().activeInHierarchy()) AddSubtree(*c, index, canvas);
}

void EventSystem::Rebuild() {
    builtStamp_ = UiStructureStamp();
    canvasScratch_.clear();
    world_.FindAll<Canvas>(canvasScratch_);
    canvases_.clear();
    // Nested canvases are left out here because AddSubtree reaches them through the outer canvas;
    // listing them would add their graphics twice.
    for (Canvas* c : canvasScratch_)
        if (c->isActiveAndEnabled() && c->isRootCanvas()) canvases_.push_back({c, c->sortingOrder, c->isScreenSpace()});
    // World-space canvases behind screen-space ones; then by order; equal orders keep scene order.
    std::stable_sort(canvases_.begin(), canvases_.end(), [](const CanvasEntry& a, const CanvasEntry& b) {
        // A world-space canvas of order 5 still sorts before a screen-space one of order 0, so it
        // is drawn first and hit last.
        if (a.screenSpace != b.screenSpace) return !a.screenSpace;
        return a.order < b.order;
    });
    nodes_.clear();
    targets_.clear();
    worldToLocal_.clear();
    drawOrder_.clear();
    for (size_t i = 0; i < canvases_.size(); ++i) AddSubtree(canvases_[i].canvas->transform(), -1, int(i));
}

void EventSystem::UpdateLayout() {
    if (!TreeUnchanged()) Rebuild();
    vec2 s = input_.screenSize();
    screenSize_ = vec2(s.x >= 1 && std::isfinite(s.x) ? s.x : 1.0f, s.y >= 1 && std::isfinite(s.y) ? s.y : 1.0f);
    // Must come before the passes below, which read the canvas rectangles and world matrices that
    // Drive may change.
    for (const CanvasEntry& c : canvases_) c.canvas->Drive();

    // An element without a RectTransform passes its parent's rectangle on unchanged, so a plain
    // grouping object does not disturb the layout of its children.
    for (Node& n : nodes_) {
        if (n.parent < 0)
            n.local = canvases_[size_t(n.canvas)].canvas->rect();
        else if (n.rect)
            n.local = n.rect->Layout(nodes_[size_t(n.parent)].local);
        else
            n.local = nodes_[size_t(n.parent)].local;
    }

    for (Target& t : targets_) {
        const Node& n = nodes_[size_t(t.node)];
        uint32_t stamp = n.transform->changeStamp();
        // Both checks are needed: a rectangle can change size while the transform stays put, and a
        // transform can move while the rectangle stays the same.
        if (t.valid && stamp == t.stamp && n.local == t.local) continue;
        t.valid = true;
        t.stamp = stamp;
        t.local = n.local;
        const mat4& m = n.transform->localToWorld();
        if (t.worldMatrix >= 0) {
            worldToLocal_[size_t(t.worldMatrix)] = glm::inverse(m);
            t.hittable = true;
            continue;
        }
        // The screen-space axes and origin in pixels; z is dropped because world x and y already
        // are screen positions.
        vec2 a(m[0]), b(m[1]), o(m[3]);
        // The determinant is compared with the product of the axis lengths, so a tiny but face-on
        // graphic remains hittable while one turned 90 degrees about Y does not.
        float det = a.x * b.y - a.y * b.x;
        // Seen edge on (or scaled to nothing): nothing to hit.
        t.hittable = std::isfinite(det) && std::abs(det) > 1e-5f * glm::length(vec3(m[0])) * glm::length(vec3(m[1]));
        if (!t.hittable) continue;
        t.origin = o;
        // The rows of the inverse 2x2 matrix. At scale 2 the axes are (2, 0) and (0, 2), det is 4
        // and inverseX is (0.5, 0), so a point 10 pixels right of the origin has local x 5.
        t.inverseX = vec2(b.y, -b.x) / det;
        t.inverseY = vec2(-a.y, a.x) / det;
        const Rect& r = n.local;
        vec2 corners[4] = {o + a * r.x + b * r.y, o + a * (r.x + r.width) + b * r.y, o + a * r.x + b * (r.y + r.height),
                           o + a * (r.x + r.width) + b * (r.y + r.height)};
        t.boundsMin = t.boundsMax = corners[0];
        for (vec2 c : corners) {
            t.boundsMin = glm::min(t.boundsMin, c);
            t.boundsMax = glm::max(t.boundsMax, c);
        }
    }
}

// ---------------------------------------------------------------- hit tests

Object* EventSystem::RaycastUi(vec2 p, const Camera** camera) {
    if (camera) *camera = nullptr;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return nullptr;
    bool haveRay = false;
    Ray ray;
    // Targets are in drawing order, so walking backwards meets the front-most graphic first.
    for (size_t k = targets_.size(); k-- > 0;) {
        const Target& t = targets_[k];
        if (!t.hittable) continue;
        vec2 local;
        if (t.worldMatrix < 0) {
            // A cheap rejection only: the bounds of a rotated graphic are larger than its
            // rectangle, so the exact test in local space still follows.
            if (p.x < t.boundsMin.x || p.y < t.boundsMin.y || p.x > t.boundsMax.x || p.y > t.boundsMax.y) continue;
            vec2 d = p - t.origin;
            local = vec2(glm::dot(t.inverseX, d), glm::dot(t.inverseY, d));
        } else {
            if (!rayCamera_) continue;
            // The ray depends only on the point, so it is built at most once per call, and not at
            // all if no world-space graphic is reached.
            if (!haveRay) {
                ray = rayCamera_->ScreenPointToRay(p, screenSize_);
                haveRay = true;
            }
            const mat4& inv = worldToLocal_[size_t(t.worldMatrix)];
            // The origin is transformed with w = 1 and the direction with w = 0, so translation
            // affects only the origin. The direction is not normalised again, which leaves s a
            // distance along the world ray.
            vec3 o = vec3(inv * vec4(ray.origin, 1)), d = vec3(inv * vec4(ray.direction, 0));
            if (std::abs(d.z) < 1e-9f) continue;
            // The graphic lies in its local plane z = 0: with o.z = -10 and d.z = 0.5 the ray
            // meets it at s = 20. A negative s is behind the ray's start and is rejected below.
            float s = -o.z / d.z;
            if (!(s >= 0)) continue;
            local = vec2(o + d * s);
        }
        if (!t.local.Contains(local)) continue;
        Graphic* g = t.graphic;
        // Handlers earlier in this frame may have switched things off since the layout.
        if (!g->raycastTarget || !g->isActiveAndEnabled()) continue;
        if (camera) *camera = t.worldMatrix < 0 ? nullptr : rayCamera_;
        return &g->object();
    }
    return nullptr;
}

void EventSystem::Hit(Pointer& p) {
    PointerEvent& e = p.event;
    const Camera* camera = nullptr;
    Object* hit = RaycastUi(e.position, &camera);
    e.hit3D = false;
    // UI takes precedence over colliders, even when a collider is nearer to the camera than a
    // world-space graphic.
    if (!hit && physicsRaycasts && rayCamera_)
        if (PhysicsWorld* physics = PhysicsWorld::Of(world_)) {
            Ray ray = rayCamera_->ScreenPointToRay(e.position, screenSize_);
            // The ray starts on the near plane, so the near distance is taken off: the defaults
            // give 1000 - 0.3 = 999.7. A range that is not positive becomes unlimited.
            float range = rayCamera_->farClipPlane - rayCamera_->nearClipPlane;
            RaycastHit h;
            if (physics->Raycast(ray.origin, ray.direction, h, range > 0 ? range : INFINITY, physicsLayerMask,
                                 physicsTriggers) &&
                h.collider) {
                hit = &h.collider->object();
                camera = rayCamera_;
                e.hit3D = true;
                e.worldPosition = h.point;
                e.worldNormal = h.normal;
            }
        }
    p.hit = hit;
    p.hitCamera = camera;
    e.hitObject = hit;
    e.enterEventCamera = camera;
}

// ---------------------------------------------------------------- events

Object* EventSystem::Handler(Object* start, uint32_t hooks) const {
    // Starts at the object itself and climbs, so hitting a child graphic of a button finds the
    // button. With several bits in hooks, a behaviour that has any one of them is enough.
    for (Object* o = start; o;) {
        for (const auto& c : o->components()) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (b && (b->hooks() & hooks) && b->isActiveAndEnabled() && !b->IsDestroying()) return o;
        }
        Transform* parent = o->transform().parent();
        o = parent ? &parent->object() : nullptr;
    }
    return nullptr;
}

void EventSystem::Send(Object* target, Hook hook, Pointer& p) {
    if (!target) return;
    const PointerEvent& e = p.event;
    switch (hook) {
        case kHookOnPointerDown: world_.SendToObject(*target, hook, [&](Behaviour& b) { b.OnPointerDown(e); }); break;
        case kHookOnPointerUp: world_.SendToObject(*target, hook, [&](Behaviour& b) { b.OnPointerUp(e); }); break;
        case kHookOnPointerClick: world_.SendToObject(*target, hook, [&](Behaviour& b) { b.OnPointerClick(e); }); break;
        case kHookOnPointerEnter: world_.SendToObject(*target, hook, [&](Behaviour& b) { b.OnPointerEnter(e); }); break;
        case kHookOnPointerExit: world_.SendToObject(*target, hook, [&](Behaviour& b) { b.OnPointerExit(e); }); break;
        case kHookOnDrag: world_.SendToObject(*target, hook, [&](Behaviour& b) { b.OnDrag(e); }); break;
        default: break;
    }
}

void EventSystem::SetHover(Pointer& p, Object* target) {
    Object* old = p.hover.Get();
    if (old == target) return;
    // Stored before the events go out, so a listener that asks about this pointer does not find
    // the old target still recorded.
    p.hover = target;
    Send(old, kHookOnPointerExit, p);
    Send(target, kHookOnPointerEnter, p);
}

void EventSystem::Press(Pointer& p) {
    PointerEvent& e = p.event;
    p.pressed = true;
    e.pressPosition = e.position;
    e.pressEventCamera = p.hitCamera;
    e.dragging = false;
    Object* hit = p.hit.Get();
    Object* down = Handler(hit, kHookOnPointerDown);
    Object* click = Handler(hit, kHookOnPointerClick);
    p.down = down;
    p.click = click;
    p.up = Handler(hit, kHookOnPointerUp);
    p.drag = Handler(hit, kHookOnDrag);
    // The object that takes the down counts as pressed; the click target stands in when nothing
    // takes it. GetPointer applies the same choice.
    Object* press = down ? down : click;
    e.pressObject = press;
    // A Selectable selects itself when pressed; pressing anything else clears the selection.
    if (!press || !press->GetComponent<Selectable>()) SetSelected(nullptr);
    // Sent last, once the targets and the selection are settled, so OnPointerDown can change the
    // selection without it being cleared afterwards.
    Send(down, kHookOnPointerDown, p);
}

void EventSystem::Release(Pointer& p, bool allowClick) {
    p.pressed = false;
    Object* click = p.click.Get();
    Send(p.up.Get(), kHookOnPointerUp, p);
    // The click target is looked up again after Up has been sent, so an object that its Up
    // listener disabled gets no click, nor does one the pointer has slid away from.
    if (allowClick && click && Handler(p.hit.Get(), kHookOnPointerClick) == click) Send(click, kHookOnPointerClick, p);
    // Cleared only now because both events above still carry pressObject and the dragging flag.
    p.down = p.up = p.click = p.drag = nullptr;
    p.event.pressObject = nullptr;
    p.event.dragging = false;
}

void EventSystem::EndPointer(Pointer& p) {
    // Up comes before Exit, the same order as for a finger that lifts normally.
    if (p.pressed) Release(p, false);
    SetHover(p, nullptr);
}

EventSystem::Pointer& EventSystem::FindOrAdd(int id, bool& created) {
    created = false;
    for (Pointer& p : pointers_)
        if (p.event.pointerId == id) return p;
    created = true;
    // Growing the vector can move the records, so a Pointer reference must not be kept across
    // another call to this method.
    pointers_.emplace_back();
    Pointer& p = pointers_.back();
    p.event.pointerId = id;
    return p;
}

void EventSystem::UpdatePointer(int id, vec2 position, bool began, bool ended, PointerButton button, bool touch,
                                bool mouse) {
    bool created = false;
    Pointer& p = FindOrAdd(id, created);
    PointerEvent& e = p.event;
    // A new pointer has no earlier position, so its first delta is zero instead of a jump from the
    // default one.
    e.delta = created ? vec2(0) : position - e.position;
    e.position = position;
    e.button = button;
    e.isTouch = touch;
    p.seen = true;

    if (began && p.pressed) Release(p, false);  // pressed again without a release in between

    Object* before = p.hit.Get();
    Hit(p);
    // Fingers hover while they touch; of the mouse, only the left pointer hovers, always.
    bool hovers = touch || id == kMouseLeftPointer;
    // The chain is searched again only when the answer may differ. The stamp covers UI changes
    // beneath an unmoved pointer; it does not track other components, so a 3D hit is looked up
    // every time.
    if (hovers && (created || p.hit.Get() != before || p.hoverStamp != UiStructureStamp() || e.hit3D)) {
        p.hoverStamp = UiStructureStamp();
        SetHover(p, Handler(p.hit.Get(), kHookOnPointerEnter | kHookOnPointerExit));
    }

    if (began) {
        Press(p);
    } else if (p.pressed && e.delta != vec2(0)) {
        // With a threshold of 10, a press at (100, 100) starts dragging at (106, 108), exactly 10
        // pixels away. The flag then stays set until release, even if the pointer returns to the
        // press point.
        if (!e.dragging && glm::length(e.position - e.pressPosition) >= dragThreshold) e.dragging = true;
        if (e.dragging) Send(p.drag.Get(), kHookOnDrag, p);
    }
    // Separate from the press branch, so a tap that begins and ends within one frame still gets
    // Down, Up and Click.
    if (ended) {
        if (p.pressed) Release(p, true);
        // A lifted finger and a released extra mouse button leave; the mouse's hover pointer stays.
        if (!(mouse && id == kMouseLeftPointer)) {
            SetHover(p, nullptr);
            p.seen = false;
        }
    }
}

void EventSystem::ProcessPointers() {
    UpdateLayout();
    // Chosen once so that all pointers of the frame use the same camera. RaycastUi uses it as well
    // and skips world-space graphics while it is null.
    rayCamera_ = Camera::Main(world_);
    for (Pointer& p : pointers_) p.seen = false;

    int count = input_.touchCount();
    for (int i = 0; i < count; ++i) {
        const Touch& t = input_.GetTouch(i);
        UpdatePointer(t.id, t.position, t.phase == TouchPhase::Began, t.phase == TouchPhase::Ended, PointerButton::Left,
                      true, false);
    }
    if (routeMouse && input_.mousePresent() && !input_.mouseActsAsTouch()) {
        constexpr PointerButton kButtons[] = {PointerButton::Left, PointerButton::Right, PointerButton::Middle};
        vec2 m = input_.mousePosition();
        for (int b = 0; b < 3; ++b) {
            int id = -1 - b;
            bool down = input_.GetMouseButtonDown(b), up = input_.GetMouseButtonUp(b), held = input_.GetMouseButton(b);
            bool tracked = false;
            for (const Pointer& p : pointers_) tracked = tracked || (p.event.pointerId == id && p.pressed);
            // The left button always goes on because it carries the hover. An idle right or middle
            // button gets no pointer, but one still recorded as pressed is kept up to date.
            if (b != 0 && !down && !up && !held && !tracked) continue;
            // Released and pressed again within the frame reads as a new press (the old one ends
            // without a click).
            UpdatePointer(id, m, down, up && !held, kButtons[b], false, true);
        }
    }

    // Pointers not reported this frame: lifted fingers already left; lost ones end without a click.
    for (size_t i = 0; i < pointers_.size();) {
        if (pointers_[i].seen) {
            ++i;
            continue;
        }
        EndPointer(pointers_[i]);
        // Order in pointers_ does not matter because lookups go by id, so the last record fills
        // the gap. The index stays put so that the moved record is examined next.
        if (i + 1 != pointers_.size()) pointers_[i] = std::move(pointers_.back());
        pointers_.pop_back();
    }
}

bool EventSystem::IsPointerOverUi(int pointerId) const {
    for (const Pointer& p : pointers_)
        if (p.event.pointerId == pointerId) return p.seen && p.hit && !p.event.hit3D;
    return false;
}

bool EventSystem::GetPointer(int pointerId, PointerEvent& out) const {
    for (const Pointer& p : pointers_)
        if (p.event.pointerId == pointerId && p.seen) {
            out = p.event;
            out.hitObject = p.hit.Get();  // checked: an object destroyed since reads as nothing
            Object* press = p.down.Get();
            out.pressObject = p.pressed ? (press ? press : p.click.Get()) : nullptr;
            return true;
        }
    return false;
}

void EventSystem::SetSelected(Object* object) {
    Object* old = selected_.Get();
    if (old == object) return;
    // Stored before the callbacks, so currentSelected() already returns the new object inside
    // OnDeselect and OnSelect.
    selected_ = object;
    if (old)
        if (auto* s = old->GetComponent<Selectable>()) s->OnDeselect();
    if (object)
        if (auto* s = object->GetComponent<Selectable>()) s->OnSelect();
}

}  // namespace kw
