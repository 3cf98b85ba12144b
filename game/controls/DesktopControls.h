#pragma once
// The desktop path into the touch controls. The keyboard, the mouse and a gamepad feed the very
// events and flags that fingers feed, so the one scene wiring of the controls canvas serves both:
//
// - walk: the raw "Horizontal" / "Vertical" axes (WASD, arrows, d-pad, left stick), diagonals
//   shortened to length 1, sent through the joystick's output event (times its multiplier);
// - look: the mouse while lookButton is held or the cursor is locked, and the right stick (the
//   held part of "Mouse X" / "Mouse Y"), sent through the look zone's output event. The mouse turns
//   the camera exactly as a finger dragged the same pixels over the zone would: its movement is
//   taken in the zone's own units (the canvas scale applies), through the zone's inversion, times
//   the look sensitivity, once per frame, so the turn per pixel is the zone's at every
//   sensitivity and frame rate (invertMouseY flips the mouse's vertical alone). The stick turns at
//   stickDegreesPerSecond at sensitivity 5, in the same directions. While lookButton is held the
//   cursor is locked and hidden; letting go gives back the lock and visibility it had before;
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
//
// The keys belong to play while the joystick is shown and the game runs (time scale above 0): then
// these controls claim them from the menus' navigation (engine/ui/Navigation.h). Paused, or with
// the controls hidden (the level's start, its end, the end-of-level menus), they let go of every
// button and of the walk and look they sent, and the keys work the menus instead; so Space on the
// pause panel presses a button and never leaves a jump pending for the resume.
// Lives on the controls canvas; it runs in Update, as the look zone does, before the controller's
// camera rotation.
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/input/InputState.h"
#include "game/controls/ControlSetup.h"

namespace kw {

class UIVirtualFreeJoystick;
class UIVirtualTouchZoneLook;

class DesktopControls : public Behaviour {
public:
    KW_COMPONENT(DesktopControls, Behaviour)

    Ref<UIVirtualFreeJoystick> joystick;   // walk output
    Ref<UIVirtualTouchZoneLook> lookZone;  // look output and the look sensitivity
    Ref<Object> jumpButton;                // the on-screen jump button, if the canvas has one
    Ref<Object> sprintButton;              // the on-screen sprint button, if the canvas has one
    std::vector<std::string> sprintKeys{"LeftShift", "Gamepad LeftStick"};
    std::vector<std::string> interactKeys{"E", "Gamepad X"};
    std::vector<std::string> holdKeys{"F", "Gamepad Y"};
    std::vector<std::string> craneKeys{"Q", "Gamepad RightShoulder"};
    std::string lookButton = "Mouse1";     // held: the mouse turns the camera, the cursor locked
    float stickDegreesPerSecond = 120.0f;  // camera turn rate at full right stick at sensitivity 5
    bool invertMouseY = false;             // false: moving the mouse up turns as a finger moved up does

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
    // Whether the keys belong to play now (see the top of this file).
    bool Playing() const;
    // Lets go of every held button, without clicks, and of the walk and look sent.
    void LetGo();
    void Walk();
    void Look();
    // The mouse's movement this frame in the look zone's units, through its inversion filter.
    vec2 MouseInZoneUnits(UIVirtualTouchZoneLook& zone, const InputState& input) const;
    // Locks and hides the cursor while lookButton is held; gives back what it was on release.
    void HoldCursor(bool hold);

    vec2 lastMove_{0, 0}, lastLook_{0, 0};
    bool playing_ = false;
    bool cursorHeld_ = false;
    CursorLockMode cursorLockBefore_ = CursorLockMode::None;
    bool cursorVisibleBefore_ = true;
    KeyPress jump_, sprint_, crane_;
    KeyPress interact_{&ControlSetup::VirtualInteractionInput, false, nullptr};
    KeyPress hold_{&ControlSetup::VirtualHoldObjectInput, false, nullptr};
};

}  // namespace kw
