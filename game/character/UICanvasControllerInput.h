#pragma once
// The relay between the on-screen controls and the character's input state: the joystick, look
// zone and buttons raise their events at these four operations (wired in the scene), and each
// passes its value on unchanged to the referenced GroundworkInputs.
#include "engine/core/Reflect.h"
#include "game/character/GroundworkInputs.h"

namespace kw {

class UICanvasControllerInput : public Behaviour {
public:
    KW_COMPONENT(UICanvasControllerInput, Behaviour)

    Ref<GroundworkInputs> inputs;  // the input state fed; set in the scene (nothing is fed while unset)

    void VirtualMoveInput(vec2 virtualMoveDirection);
    void VirtualLookInput(vec2 virtualLookDirection);
    void VirtualJumpInput(bool virtualJumpState);
    void VirtualSprintInput(bool virtualSprintState);

    static void Reflect(TypeBuilder<UICanvasControllerInput>& t);
};

}  // namespace kw
