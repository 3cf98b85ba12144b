/*
 * Polls the keyboard and mouse each frame and passes move, jump, sprint and look on to
 * GroundworkInputs, each one only when it differs from the previous frame. The remembered values
 * start at rest, so nothing is written before the first real input. Start settles which
 * GroundworkInputs to write to, or turns the component off.
 */
#include "game/character/KeyboardMouseInput.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"

namespace kw {

void KeyboardMouseInput::Reflect(TypeBuilder<KeyboardMouseInput>& t) {
    t.Field("inputs", &KeyboardMouseInput::inputs)
        .Field("sprintKey", &KeyboardMouseInput::sprintKey)
        .Field("lookButton", &KeyboardMouseInput::lookButton)
        .Field("mouseDegreesPerUnit", &KeyboardMouseInput::mouseDegreesPerUnit)
        .Field("invertMouseY", &KeyboardMouseInput::invertMouseY);
}

void KeyboardMouseInput::Start() {
    if (!inputs) inputs = GetComponent<GroundworkInputs>();
    if (!inputs) {
        LogError(DisplayName() + ": inputs: no GroundworkInputs set or on the same object");
        SetEnabled(false);
    }
}

void KeyboardMouseInput::Update() {
    const InputState* state = world().service<InputState>();
    GroundworkInputs* target = inputs.Get();
    if (!state || !target) return;

    vec2 move(state->GetAxis("Horizontal"), state->GetAxis("Vertical"));
    // W and D together give (1, 1), which becomes about (0.71, 0.71). Shorter vectors stay as they
    // are, so a half-pressed axis keeps its proportion.
    if (float length = glm::length(move); length > 1.0f) move /= length;  // diagonals are no faster
    if (move != lastMove_) target->MoveInput(move);
    lastMove_ = move;

    const bool jump = state->GetButton("Jump");
    // The controller clears the request in the air, and a button still held is no change, so one
    // long press gives one jump.
    if (jump != lastJump_) target->JumpInput(jump);
    lastJump_ = jump;

    const bool sprint = state->GetKey(sprintKey);
    if (sprint != lastSprint_) target->SprintInput(sprint);
    lastSprint_ = sprint;

    // The controller adds look x frame time each frame; dividing by the frame time makes one mouse
    // unit turn the camera by mouseDegreesPerUnit whatever the frame rate.
    vec2 look(0.0f);
    const float dt = world().time().deltaTime();
    const bool looking = state->cursorLockState() == CursorLockMode::Locked || state->GetKey(lookButton);
    // A frame with no elapsed time leaves look at zero, which also keeps the division below from
    // dividing by zero.
    if (looking && dt > 0.0f) {
        vec2 mouse(state->GetAxisRaw("Mouse X"), state->GetAxisRaw("Mouse Y"));
        // With 2 degrees per unit and a 0.02 s frame, 3 units become 300 degrees per second, which
        // the controller turns back into 6 degrees.
        look = vec2(mouse.x, invertMouseY ? mouse.y : -mouse.y) * (mouseDegreesPerUnit / dt);
    }
    // When the mouse stops, look falls to zero; that counts as a change and is written, which ends
    // the turn.
    if (look != lastLook_) target->LookInput(look);
    lastLook_ = look;
}

}  // namespace kw
