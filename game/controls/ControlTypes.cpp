/*
 * Registers the control components with the engine's type registry through one call per type.
 */
#include "game/GameTypes.h"

#include "engine/core/Reflect.h"
#include "game/controls/ControlSetup.h"
#include "game/controls/DesktopControls.h"
#include "game/controls/MobileDisableAutoSwitchControls.h"
#include "game/controls/MyEventSystem.h"
#include "game/controls/UIButton.h"
#include "game/controls/UIVirtualButton.h"
#include "game/controls/UIVirtualFreeJoystick.h"
#include "game/controls/UIVirtualTouchZoneLook.h"

namespace kw {

// Component types of the touch controls (switchboard, buttons, joystick, look zone).
void RegisterControlTypes() {
    // Each Of call is made for its effect on the shared registry, so its result is dropped. A new
    // control component needs its own line here.
    Registry& r = Registry::Get();
    r.Of<ControlSetup>();
    r.Of<UIVirtualButton>();
    r.Of<UIButton>();
    r.Of<UIVirtualFreeJoystick>();
    r.Of<UIVirtualTouchZoneLook>();
    r.Of<DesktopControls>();
    r.Of<MobileDisableAutoSwitchControls>();
    r.Of<MyEventSystem>();
}

}  // namespace kw
