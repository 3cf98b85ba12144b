/*
 * Holds the latest control values between whoever writes them and the movement controller. The
 * setters store what they are given, without clamping or adding up, so the last writer wins and a
 * value stays until it is written again. The controller also writes here: it clears jump in the
 * air and may narrow move.
 */
#include "game/character/GroundworkInputs.h"

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"

namespace kw {

void GroundworkInputs::Reflect(TypeBuilder<GroundworkInputs>& t) {
    t.Field("move", &GroundworkInputs::move)
        .Field("look", &GroundworkInputs::look)
        .Field("jump", &GroundworkInputs::jump)
        .Field("sprint", &GroundworkInputs::sprint)
        .Field("analogMovement", &GroundworkInputs::analogMovement)
        .Field("cursorLocked", &GroundworkInputs::cursorLocked)
        .Method("MoveInput", &GroundworkInputs::MoveInput)
        .Method("LookInput", &GroundworkInputs::LookInput)
        .Method("JumpInput", &GroundworkInputs::JumpInput)
        .Method("SprintInput", &GroundworkInputs::SprintInput)
        .Method("SetCursorState", &GroundworkInputs::SetCursorState);
}

void GroundworkInputs::MoveInput(vec2 newMoveDirection) { move = newMoveDirection; }
// The controller multiplies look by the frame time every frame, so a value left in place keeps
// turning the camera until zero is written.
void GroundworkInputs::LookInput(vec2 newLookDirection) { look = newLookDirection; }
void GroundworkInputs::JumpInput(bool newJumpState) { jump = newJumpState; }
void GroundworkInputs::SprintInput(bool newSprintState) { sprint = newSprintState; }

void GroundworkInputs::SetCursorState(bool newState) {
    // In a world without an InputState service the request is simply dropped.
    if (InputState* input = world().service<InputState>())
        input->SetCursorLockState(newState ? CursorLockMode::Locked : CursorLockMode::None);
}

// Gaining and losing focus both re-apply the configured lock.
void GroundworkInputs::OnApplicationFocus(bool) { SetCursorState(cursorLocked); }

}  // namespace kw
