#pragma once
// The desktop path into the character's GroundworkInputs: keyboard walking through the
// "Horizontal" and "Vertical" axes (WASD, arrows, d-pad), the "Jump" button, a sprint key, and
// mouse look from "Mouse X" / "Mouse Y" while the cursor is locked or the look button is held.
//
// It writes through the input state's operations only when its own reading changes, so the touch
// controls, which write the same state, keep working beside it: an idle keyboard never overwrites
// a held joystick.
#include <string>

#include "engine/core/Reflect.h"
#include "game/character/GroundworkInputs.h"

namespace kw {

class KeyboardMouseInput : public Behaviour {
public:
    KW_COMPONENT(KeyboardMouseInput, Behaviour)

    Ref<GroundworkInputs> inputs;        // taken from the same object when unset
    std::string sprintKey = "LeftShift";
    std::string lookButton = "Mouse1";   // held: the mouse turns the camera with a free cursor
    float mouseDegreesPerUnit = 2.0f;    // camera turn per "Mouse X"/"Mouse Y" unit (10 pixels)
    bool invertMouseY = false;           // false: moving the mouse up looks up

    void Start() override;
    void Update() override;

    static void Reflect(TypeBuilder<KeyboardMouseInput>& t);

private:
    vec2 lastMove_{0, 0};
    vec2 lastLook_{0, 0};
    bool lastJump_ = false;
    bool lastSprint_ = false;
};

}  // namespace kw
