#include "game/GameTypes.h"

#include "engine/core/Reflect.h"

namespace kw {

// Component types of the touch controls (switchboard, buttons, joystick, look zone).
void RegisterControlTypes() {
}

}  // namespace kw
