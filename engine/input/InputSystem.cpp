/*
 * Takes the frame's events in before the axes are smoothed over them.
 */
#include "engine/input/InputSystem.h"

#include "engine/input/InputState.h"

namespace kw {

void InputSystem::Update(float realDelta) {
    if (source_) source_->Poll(input_);
    input_.AdvanceAxes(realDelta);
}

}  // namespace kw
