#pragma once
// Routes pointers (fingers and the mouse) to the objects under them. A world service: create one
// per world after the input state, and call ProcessPointers in frame step 1, after the frame's
// input events are applied and the input system has run.
//
// Each frame:
// 1. Layout: every canvas is fitted to the screen and every element below it placed (see
//    RectTransform). The canvases' trees are kept between frames and walked again only to check
//    that nothing was added, removed, moved, enabled or disabled; no allocation in steady frames.
// 2. Hit test, per pointer: the graphics with raycastTarget, on active objects and enabled, front
//    to back (later canvases by sorting order in front of earlier ones, later siblings in front of
//    earlier ones, children in front of their parents); the first whose rectangle holds the point
//    is hit. When no graphic is hit and the world has physics and a main camera, the camera's ray
//    through the point is cast into the physics world (physicsLayerMask) and the collider hit
//    counts as hit.
// 3. Events, per pointer in the input's order (fingers as the input state reports them: with
//    multi-touch off only one; then the mouse buttons when a mouse is present and does not act as
//    a touch). An event goes to the hit object or, when no enabled behaviour there overrides its
//    hook, bubbles to the nearest parent that has one; it goes to every such behaviour on that one
//    object and no further:
//    - Enter / Exit: when the first object up the chain that takes enter or exit changes. A finger
//      enters when it goes down and exits after it lifts; the mouse's left pointer hovers always.
//    - Down when a pointer goes down. The objects that take down, up, click and drag are chosen
//      then, from the press's hit, and each pointer keeps its own (fingers are independent).
//    - Drag whenever the pressed pointer moved this frame, once it has moved dragThreshold pixels
//      from the press point, to the press's drag target wherever the pointer is now.
//    - Up when it lifts, to the press's up target wherever it is; then Click, to the press's click
//      target, only if that is still the click target under the pointer.
//    A pointer that disappears without lifting (a lost finger, multi-touch turned off) gets Up
//    without Click, and Exit.
//    Pressing selects the pressed Selectable (pressing anything else clears the selection).
#include <cstdint>
#include <vector>

#include "engine/core/Hooks.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collision.h"
#include "engine/ui/PointerEvent.h"
#include "engine/ui/RectTransform.h"

namespace kw {

class Canvas;
class Graphic;
class InputState;
class World;

class EventSystem {
public:
    // Attaches itself to the world as its event system.
    EventSystem(World& world, InputState& input);
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    static EventSystem* Of(const World& world);

    bool routeMouse = true;       // the mouse as pointers -1, -2, -3 when present and not a touch
    bool physicsRaycasts = true;  // pointers that hit no UI try 3D colliders from the main camera
    uint32_t physicsLayerMask = kAllLayers;
    QueryTriggers physicsTriggers = QueryTriggers::UseGlobal;  // whether trigger volumes catch presses
    float dragThreshold = 0;                                   // pixels from the press point before drags are sent

    // Frame step 1: layout, hit tests and pointer events for this frame's input.
    void ProcessPointers();
    // Fits the canvases and places their elements; ProcessPointers does it first. The renderer
    // may call it again after the frame's updates.
    void UpdateLayout();

    // The front-most raycast-target graphic's object under a screen point, or nullptr. The camera
    // of the hit (nullptr for screen-space canvases) goes to *camera when asked.
    Object* RaycastUi(vec2 screenPoint, const Camera** camera = nullptr);
    // A pointer that is over a UI element this frame.
    bool IsPointerOverUi(int pointerId) const;
    // The pointer's state as of this frame's routing; false when that pointer is not present.
    bool GetPointer(int pointerId, PointerEvent& out) const;

    Object* currentSelected() const { return selected_.Get(); }
    void SetSelected(Object* object);

    // The enabled graphics of every canvas in drawing order (back to front), as of the last layout.
    const std::vector<Graphic*>& drawOrder() const { return drawOrder_; }
    // The rectangle of drawOrder()[index] in its local units, as of the last layout.
    const Rect& drawRect(size_t index) const { return targets_[index].local; }

    World& world() { return world_; }
    InputState& input() { return input_; }

private:
    struct Node {
        Transform* transform = nullptr;
        RectTransform* rect = nullptr;
        int parent = -1;  // node index; -1 for a canvas's own node
        int canvas = 0;   // index into canvases_
        Rect local;       // the element's rectangle in its local units
    };
    // A graphic of the tree (enabled and active when the tree was built), with what the hit test
    // needs: its screen bounds and the map back into its plane, recomputed only when its transform
    // or rectangle changed.
    struct Target {
        Graphic* graphic = nullptr;
        int node = 0;
        int worldMatrix = -1;  // world space: index into worldToLocal_; -1 for screen space
        bool valid = false, hittable = false;
        uint32_t stamp = 0;                                 // the transform's change stamp the data was computed from
        Rect local;                                         // the rectangle it was computed for
        vec2 boundsMin{0, 0}, boundsMax{0, 0};              // screen space: bounds in pixels
        vec2 origin{0, 0}, inverseX{0, 0}, inverseY{0, 0};  // screen space: pixel -> local point
    };
    struct Pointer {
        PointerEvent event;
        bool seen = false;
        bool pressed = false;
        Ref<Object> hit, hover, down, up, click, drag;
        const Camera* hitCamera = nullptr;
        uint64_t hoverStamp = 0;  // UI structure stamp when the hover target was last looked up
    };
    struct CanvasEntry {
        Canvas* canvas = nullptr;
        int order = 0;
        bool screenSpace = true;
    };

    bool TreeUnchanged() const;
    bool SameSubtree(const Transform& t, size_t& index) const;
    void Rebuild();
    void AddSubtree(Transform& t, int parent, int canvas);
    void Hit(Pointer& p);
    void UpdatePointer(int id, vec2 position, bool began, bool ended, PointerButton button, bool touch, bool mouse);
    Pointer& FindOrAdd(int id, bool& created);
    void Press(Pointer& p);
    void Release(Pointer& p, bool allowClick);
    void SetHover(Pointer& p, Object* target);
    void EndPointer(Pointer& p);
    Object* Handler(Object* start, uint32_t hooks) const;
    void Send(Object* target, Hook hook, Pointer& p);

    World& world_;
    InputState& input_;
    std::vector<CanvasEntry> canvases_;
    std::vector<Node> nodes_;
    std::vector<Target> targets_;  // drawing order
    std::vector<mat4> worldToLocal_;
    std::vector<Graphic*> drawOrder_;
    std::vector<Canvas*> canvasScratch_;
    std::vector<Pointer> pointers_;
    uint64_t builtStamp_ = ~0ull;
    Ref<Object> selected_;
    const Camera* rayCamera_ = nullptr;  // main camera of this frame's hit tests
    vec2 screenSize_{1920, 1080};
};

}  // namespace kw
