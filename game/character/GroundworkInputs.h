#pragma once
// The player character's control state: a walk vector, a per-frame look delta, a jump request and
// a sprint request. The on-screen controls write it through UICanvasControllerInput; the movement
// controller reads it every frame.
#include "engine/core/Reflect.h"

namespace kw {

class GroundworkInputs : public Behaviour {
public:
    KW_COMPONENT(GroundworkInputs, Behaviour)

    vec2 move{0, 0};              // walk input: x = right, y = forward
    vec2 look{0, 0};              // orbit input of this frame, degrees per second on yaw (x) and pitch (y)
    bool jump = false;            // jump request
    bool sprint = false;          // run at SprintSpeed instead of MoveSpeed
    bool analogMovement = false;  // speed scales with the length of move; otherwise any move is full speed
    bool cursorLocked = true;     // cursor lock applied when the application gains or loses focus

    void MoveInput(vec2 newMoveDirection);
    void LookInput(vec2 newLookDirection);
    void JumpInput(bool newJumpState);
    void SprintInput(bool newSprintState);
    // Locks the system cursor to the window when true, frees it when false.
    void SetCursorState(bool newState);

    void OnApplicationFocus(bool focused) override;

    static void Reflect(TypeBuilder<GroundworkInputs>& t);
};

}  // namespace kw
