#pragma once
// A component with an enabled switch and the lifecycle callbacks of the frame. Override only the
// hooks a behaviour needs; the others cost nothing per frame.
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Hooks.h"
#include "engine/core/Routine.h"

namespace kw {

class Collider;       // defined by the physics module
struct Collision;     // defined by the physics module
struct PointerEvent;  // defined by the UI module
class Template;

class Behaviour : public Component {
public:
    KW_COMPONENT(Behaviour, Component)
    static void Reflect(TypeBuilder<Behaviour>& t);

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and woken.
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool focused) {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnPointerDown(const PointerEvent& event) {}
    virtual void OnPointerUp(const PointerEvent& event) {}
    virtual void OnPointerClick(const PointerEvent& event) {}
    virtual void OnPointerEnter(const PointerEvent& event) {}
    virtual void OnPointerExit(const PointerEvent& event) {}
    virtual void OnDrag(const PointerEvent& event) {}

    uint32_t hooks() const { return hooks_; }
    bool Overrides(Hook hook) const { return (hooks_ & hook) != 0; }

    // Timed routines owned by this behaviour: they run until done, stopped, or the object is
    // deactivated or destroyed. The routine runs at once up to its first wait.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Delayed calls of a registered no-argument operation, by name, on the scaled clock.
    void Invoke(std::string_view method, float delay);
    void InvokeRepeating(std::string_view method, float delay, float repeatRate);
    void CancelInvoke();
    void CancelInvoke(std::string_view method);
    bool IsInvoking(std::string_view method) const;

private:
    friend class World;
    friend class Object;
    friend class RoutineScheduler;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool onEnabled_ = false;  // OnEnable ran and OnDisable has not yet
    bool live_ = false;       // in the frame's dispatch lists or waiting for Start
    uint32_t hooks_ = 0;
    int listIndex_[3] = {-1, -1, -1};
    std::vector<RoutineTask*> routines_;  // its routines not yet stopped or finished
};

// Which hooks T overrides: a member pointer still typed as Behaviour's means it was inherited.
template <class T>
uint32_t HooksOf() {
    uint32_t h = 0;
#define KW_HOOK_BIT(bit, fn, ...) \
    if constexpr (!std::is_same_v<decltype(&T::fn), void (Behaviour::*)(__VA_ARGS__)>) h |= bit;
    KW_HOOK_BIT(kHookAwake, Awake)
    KW_HOOK_BIT(kHookOnEnable, OnEnable)
    KW_HOOK_BIT(kHookStart, Start)
    KW_HOOK_BIT(kHookUpdate, Update)
    KW_HOOK_BIT(kHookLateUpdate, LateUpdate)
    KW_HOOK_BIT(kHookFixedUpdate, FixedUpdate)
    KW_HOOK_BIT(kHookOnDisable, OnDisable)
    KW_HOOK_BIT(kHookOnDestroy, OnDestroy)
    KW_HOOK_BIT(kHookOnApplicationFocus, OnApplicationFocus, bool)
    KW_HOOK_BIT(kHookOnTriggerEnter, OnTriggerEnter, Collider&)
    KW_HOOK_BIT(kHookOnTriggerExit, OnTriggerExit, Collider&)
    KW_HOOK_BIT(kHookOnCollisionEnter, OnCollisionEnter, const Collision&)
    KW_HOOK_BIT(kHookOnPointerDown, OnPointerDown, const PointerEvent&)
    KW_HOOK_BIT(kHookOnPointerUp, OnPointerUp, const PointerEvent&)
    KW_HOOK_BIT(kHookOnPointerClick, OnPointerClick, const PointerEvent&)
    KW_HOOK_BIT(kHookOnPointerEnter, OnPointerEnter, const PointerEvent&)
    KW_HOOK_BIT(kHookOnPointerExit, OnPointerExit, const PointerEvent&)
    KW_HOOK_BIT(kHookOnDrag, OnDrag, const PointerEvent&)
#undef KW_HOOK_BIT
    return h;
}

}  // namespace kw
