/*
 * Answers whether no finger is down, counting a world without an input service as untouched.
 */
#include "game/controls/ControlMath.h"

#include "engine/core/World.h"
#include "engine/input/InputState.h"

namespace kw::controls {

bool NoTouches(const Component& asking) {
    const InputState* input = asking.world().service<InputState>();
    return !input || input->touchCount() == 0;
}

}  // namespace kw::controls
