#pragma once
// The switchboard of the in-level touch controls: shows and hides the joystick and the look zone
// as a group, holds the look sensitivity (persisted under "LookSensitivity"), and carries the
// pressed state of the interaction and hold buttons as two flags that the mechanisms poll.
//
// One per level scene. It registers itself in `setup` when created (the scene's newest instance
// wins) and moves its object to the scene root.
#include "engine/core/Reflect.h"

namespace kw {

class UIVirtualTouchZoneLook;

class ControlSetup : public Behaviour {
public:
    KW_COMPONENT(ControlSetup, Behaviour)

    static inline Ref<ControlSetup> setup;  // the registered switchboard

    Ref<Object> MoveObject;                // root object of the floating joystick
    Ref<Object> LookObject;                // root object of the look touch zone
    Ref<UIVirtualTouchZoneLook> zoneLook;  // its magnitudeMultiplier is the look sensitivity
    Ref<Object> InteractionButton;         // shown by a mechanism while the player is in reach
    Ref<Object> InteractionCraneButton;    // a plain click button; the crane replaces its listeners
    Ref<Object> HoldObjectButton;          // pick up and hold
    bool InteractionButtonDown = false;    // interaction button pressed
    bool HoldObjectButtonDown = false;     // hold button pressed

    // Hides the joystick, the look zone, the interaction and the hold button (the crane button
    // keeps its state).
    void DisableControls();
    // Shows the joystick and the look zone; the action buttons stay as they are.
    void ActiveControls();
    // Sets the look zone's multiplier and stores the value under "LookSensitivity".
    void SetLookTouchSensitivity(int value);
    // Targets for button events wired in the scene: the first two for a virtual button's state
    // event, the other two for a plain button's click with a fixed argument.
    void VirtualInteractionInput(bool virtualInteractionState);
    void VirtualHoldObjectInput(bool virtualInteractionState);
    void InteractionButtonVoid(bool b);
    void HoldObjectButtonVoid(bool b);

    // The look sensitivity a level starts with, for a stored value (0 when absent): 1 to 10 are used
    // as stored; anything else becomes 5 (a negative factor would turn the camera the wrong way).
    static int StartingLookSensitivity(int stored);

    void Awake() override;
    void Start() override;

    static void Reflect(TypeBuilder<ControlSetup>& t);

private:
    void ApplyLookSensitivity(int value);  // to the look zone
    void StoreLookSensitivity(int value);  // under "LookSensitivity"
};

}  // namespace kw
