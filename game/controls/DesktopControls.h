#pragma once
// The desktop path into the touch controls. The keyboard, the mouse and a gamepad feed the very
// events and flags that fingers feed, so the one scene wiring of the controls canvas serves both:
//
// - walk: the raw "Horizontal" / "Vertical" axes (WASD, arrows, d-pad, left stick), diagonals
//   shortened to length 1, sent through the joystick's output event (times its multiplier);
// - look: the mouse while lookButton is held or the cursor is locked, and the right stick (the
//   held part of "Mouse X" / "Mouse Y"), sent through the look zone's output event as the per-frame
//   delta the controller expects, scaled by the look sensitivity (5 is the reference);
// - jump, sprint: the "Jump" button (Space, Gamepad A) and sprintKeys tap jumpButton and
//   sprintButton, the canvas's on-screen buttons;
// - interact, hold, crane: interactKeys, holdKeys and craneKeys tap the switchboard's
//   InteractionButton, HoldObjectButton and InteractionCraneButton.
//
// A key "taps" a button the way a finger does: going down raises its virtual button's state event
// with true; going up raises false, then its click (the virtual button's click event and a plain
// button's onClick). A button object with neither component sets the switchboard flag directly.
//
// Touch semantics stay as they are. A control takes keys only while it is shown: a hidden joystick
// does not walk, a hidden button is not pressed (holding a key while a button appears does not
// press it; hiding a button releases it). A finger on the joystick or the look zone wins over the
// keys. Readings are sent only when they change, so an idle keyboard never overwrites a finger.
// Lives on the controls canvas; it runs in Update, before the look zone and the controller act.
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "game/controls/ControlSetup.h"

namespace kw {

class UIVirtualFreeJoystick;
class UIVirtualTouchZoneLook;

class DesktopControls : public Behaviour {
public:
    KW_COMPONENT(DesktopControls, Behaviour)

    Ref<UIVirtualFreeJoystick> joystick;    // walk output
    Ref<UIVirtualTouchZoneLook> lookZone;   // look output and the look sensitivity
    Ref<Object> jumpButton;                 // the on-screen jump button, if the canvas has one
    Ref<Object> sprintButton;               // the on-screen sprint button, if the canvas has one
    std::vector<std::string> sprintKeys{"LeftShift", "Gamepad LeftStick"};
    std::vector<std::string> interactKeys{"E", "Gamepad X"};
    std::vector<std::string> holdKeys{"F", "Gamepad Y"};
    std::vector<std::string> craneKeys{"Q", "Gamepad RightShoulder"};
    std::string lookButton = "Mouse1";      // held: the mouse turns the camera with a free cursor
    float mouseDegreesPerPixel = 0.2f;      // camera turn per pixel of mouse travel at sensitivity 5
    float stickDegreesPerSecond = 120.0f;   // camera turn rate at full right stick at sensitivity 5
    bool invertMouseY = false;              // false: moving the mouse up looks up

    void Start() override;
    void Update() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<DesktopControls>& t);

    using FlagSetter = void (ControlSetup::*)(bool);
    // A key's hold on one button.
    struct KeyPress {
        FlagSetter flag = nullptr;  // the switchboard flag set for a button object without button components
        bool keyDown = false;       // the key was down at the last look
        Ref<Object> pressed;        // the button the key pressed and has not released yet
    };

private:
    bool AnyHeld(const std::vector<std::string>& keys) const;
    // Taps `button` with a key that is down or up now.
    void Tap(KeyPress& press, Object* button, bool keyDown);
    // Lets go of the button the key holds, with its click (a key going up) or without (disabled).
    void Lift(KeyPress& press, bool click);
    void Walk();
    void Look();

    vec2 lastMove_{0, 0}, lastLook_{0, 0};
    KeyPress jump_, sprint_, crane_;
    KeyPress interact_{&ControlSetup::VirtualInteractionInput, false, nullptr};
    KeyPress hold_{&ControlSetup::VirtualHoldObjectInput, false, nullptr};
};

}  // namespace kw
