#pragma once
// The callbacks a behaviour may override. Each behaviour type records which it overrides, so a
// frame visits only the behaviours that have something to do for a hook.
#include <cstdint>

namespace kw {

enum Hook : uint32_t {
    kHookAwake = 1u << 0,
    kHookOnEnable = 1u << 1,
    kHookStart = 1u << 2,
    kHookUpdate = 1u << 3,
    kHookLateUpdate = 1u << 4,
    kHookFixedUpdate = 1u << 5,
    kHookOnDisable = 1u << 6,
    kHookOnDestroy = 1u << 7,
    kHookOnApplicationFocus = 1u << 8,
    kHookOnTriggerEnter = 1u << 9,
    kHookOnTriggerExit = 1u << 10,
    kHookOnCollisionEnter = 1u << 11,
    kHookOnPointerDown = 1u << 12,
    kHookOnPointerUp = 1u << 13,
    kHookOnPointerClick = 1u << 14,
    kHookOnPointerEnter = 1u << 15,
    kHookOnPointerExit = 1u << 16,
    kHookOnDrag = 1u << 17,
};

}  // namespace kw
