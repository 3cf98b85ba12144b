/*
 * Hands four kinds of on-screen control event, move, look, jump and sprint, straight to the input
 * state held in inputs, which is looked up afresh at each event.
 */
#include "game/character/UICanvasControllerInput.h"

#include "engine/core/TypeBuilder.h"

namespace kw {

// The strings are the names these operations are registered under, so renaming a method in C++
// alone leaves its registered name as it was, while changing a string changes that name.
void UICanvasControllerInput::Reflect(TypeBuilder<UICanvasControllerInput>& t) {
    t.Field("inputs", &UICanvasControllerInput::inputs)
        .Method("VirtualMoveInput", &UICanvasControllerInput::VirtualMoveInput)
        .Method("VirtualLookInput", &UICanvasControllerInput::VirtualLookInput)
        .Method("VirtualJumpInput", &UICanvasControllerInput::VirtualJumpInput)
        .Method("VirtualSprintInput", &UICanvasControllerInput::VirtualSprintInput);
}

void UICanvasControllerInput::VirtualMoveInput(vec2 virtualMoveDirection) {
    if (GroundworkInputs* in = inputs.Get()) in->MoveInput(virtualMoveDirection);
}

void UICanvasControllerInput::VirtualLookInput(vec2 virtualLookDirection) {
    if (GroundworkInputs* in = inputs.Get()) in->LookInput(virtualLookDirection);
}

void UICanvasControllerInput::VirtualJumpInput(bool virtualJumpState) {
    if (GroundworkInputs* in = inputs.Get()) in->JumpInput(virtualJumpState);
}

void UICanvasControllerInput::VirtualSprintInput(bool virtualSprintState) {
    if (GroundworkInputs* in = inputs.Get()) in->SprintInput(virtualSprintState);
}

}  // namespace kw
