/*
 * Plays the touch controls from keyboard, mouse and gamepad by raising the same events a finger
 * would. Each Update first decides whether the level is in play, claiming or returning the
 * navigation keys when that changes; only then do Walk and Look feed the joystick and the look
 * zone, and Tap turn key changes into button presses. Walk and Look remember the last value sent
 * and stay silent until it changes, and both give way to a finger. When play stops or the
 * component is disabled, LetGo releases everything still held.
 */
#include "game/controls/DesktopControls.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/ui/Button.h"
#include "engine/ui/Navigation.h"
#include "engine/ui/RectTransform.h"
#include "game/controls/ControlSetup.h"
#include "game/controls/UIVirtualButton.h"
#include "game/controls/UIVirtualFreeJoystick.h"
#include "game/controls/UIVirtualTouchZoneLook.h"

namespace kw {

namespace {

// The look sensitivity that the desktop turn rates are tuned for.
constexpr float kReferenceSensitivity = 5.0f;

// Raises what a finger's press (down) or lift (up, with or without a click) raises on a button
// object; false when the object has neither a virtual nor a plain button.
bool PressLike(Object& button, bool down, bool click) {
    auto* virtualButton = button.GetComponent<UIVirtualButton>();
    auto* plainButton = button.GetComponent<Button>();
    // A virtual button hears both press and release; a plain button hears nothing until a lift
    // that counts as a click.
    if (virtualButton) virtualButton->OutputButtonStateValue(down);
    if (!down && click) {
        if (virtualButton) virtualButton->OutputButtonClickEvent();
        if (plainButton) plainButton->Press();
    }
    // True even when a press raised nothing on a plain button, so the caller does not set the
    // switchboard flag as well.
    return virtualButton || plainButton;
}

}  // namespace

void DesktopControls::Reflect(TypeBuilder<DesktopControls>& t) {
    t.RequiredField("joystick", &DesktopControls::joystick)
        .RequiredField("lookZone", &DesktopControls::lookZone)
        .Field("jumpButton", &DesktopControls::jumpButton)
        .Field("sprintButton", &DesktopControls::sprintButton)
        .Field("sprintKeys", &DesktopControls::sprintKeys)
        .Field("interactKeys", &DesktopControls::interactKeys)
        .Field("holdKeys", &DesktopControls::holdKeys)
        .Field("craneKeys", &DesktopControls::craneKeys)
        .Field("lookButton", &DesktopControls::lookButton)
        .Field("stickDegreesPerSecond", &DesktopControls::stickDegreesPerSecond)
        .Field("invertMouseY", &DesktopControls::invertMouseY);
}

void DesktopControls::Start() {
    if (!joystick) ReportMissing(*this, "joystick", "keys do not walk");
    if (!lookZone) ReportMissing(*this, "lookZone", "the mouse does not look");
}

bool DesktopControls::AnyHeld(const std::vector<std::string>& keys) const {
    const InputState* input = world().service<InputState>();
    if (!input) return false;
    for (const std::string& key : keys)
        if (input->GetKey(key)) return true;
    return false;
}

void DesktopControls::Tap(KeyPress& press, Object* button, bool keyDown) {
    // A button hidden while held released itself (a virtual button outputs false when disabled).
    if (press.pressed && !press.pressed->activeInHierarchy()) press.pressed = nullptr;
    // Only a change of the key counts, so holding it does not repeat the press.
    if (keyDown == press.keyDown) return;
    press.keyDown = keyDown;
    if (!keyDown) {
        Lift(press, true);
        return;
    }
    // The key is already marked as down, so a button that appears while the key is held is not
    // pressed until the key is released and pressed again.
    if (!button || !button->activeInHierarchy()) return;
    press.pressed = button;
    ControlSetup* board = ControlSetup::setup.Get();
    // The flag is the fallback for an object with no button component: the switchboard is then
    // told directly.
    if (!PressLike(*button, true, false) && press.flag && board) (board->*press.flag)(true);
}

void DesktopControls::Lift(KeyPress& press, bool click) {
    // The button remembered at the press is released, even if the switchboard refers to another
    // one by now.
    Object* held = press.pressed.Get();
    press.pressed = nullptr;
    if (!held || !held->activeInHierarchy()) return;
    ControlSetup* board = ControlSetup::setup.Get();
    if (!PressLike(*held, false, click) && press.flag && board) (board->*press.flag)(false);
}

void DesktopControls::Walk() {
    UIVirtualFreeJoystick* stick = joystick.Get();
    const InputState* input = world().service<InputState>();
    if (!stick || !input || !stick->isActiveAndEnabled() || stick->isHeld()) {
        lastMove_ = vec2(0);  // hidden or held by a finger: send again once the keys have it back
        return;
    }
    vec2 move(input->GetAxisRaw("Horizontal"), input->GetAxisRaw("Vertical"));
    // Keeps diagonals from being faster: (1, 1) has length 1.41 and becomes (0.71, 0.71). A
    // half-tilted stick is below 1 and keeps its value.
    if (const float length = glm::length(move); length > 1.0f) move /= length;
    // A release is a change too, so letting go of the keys sends one zero that stops the walk.
    if (move == lastMove_) return;
    lastMove_ = move;
    stick->OutputPointerEventValue(move * stick->magnitudeMultiplier);
}

vec2 DesktopControls::MouseInZoneUnits(UIVirtualTouchZoneLook& zone, const InputState& input) const {
    const vec2 delta = input.mouseDelta();
    RectTransform* rect = zone.containerRect.Get();
    vec2 from(0), to(0);
    if (delta == vec2(0) || !rect) return vec2(0);
    // Two screen points this far apart, taken into the zone as a finger's positions are.
    const vec2 at = input.mousePosition();
    if (!ScreenToLocalPoint(*rect, at - delta, nullptr, from) || !ScreenToLocalPoint(*rect, at, nullptr, to))
        return vec2(0);
    // Only the difference of the two points matters, and it passes through the zone's own
    // inversion setting as a finger's motion does.
    return zone.ApplyInversionFilter(to - from);
}

void DesktopControls::HoldCursor(bool hold) {
    InputState* input = world().service<InputState>();
    // Acting only on a change protects the saved state: a second hold would otherwise save the
    // locked, hidden cursor as the one to restore.
    if (!input || hold == cursorHeld_) return;
    cursorHeld_ = hold;
    if (hold) {
        cursorLockBefore_ = input->cursorLockState();
        cursorVisibleBefore_ = input->cursorVisible();
        input->SetCursorLockState(CursorLockMode::Locked);
        input->SetCursorVisible(false);
    } else {
        input->SetCursorLockState(cursorLockBefore_);
        input->SetCursorVisible(cursorVisibleBefore_);
    }
}

void DesktopControls::Look() {
    UIVirtualTouchZoneLook* zone = lookZone.Get();
    const InputState* input = world().service<InputState>();
    // A finger on the zone takes over: the cursor is given back, and the cleared lastLook_ makes a
    // stick still tilted afterwards send its value again.
    if (!zone || !input || !zone->isActiveAndEnabled() || zone->Pressed) {
        HoldCursor(false);
        lastLook_ = vec2(0);
        return;
    }
    HoldCursor(input->GetKey(lookButton));
    // The stick is a rate (the controller adds look x frame time); the mouse a per-frame travel.
    const vec2 mouse = input->mouseDelta();
    // The axes include mouse motion, so the mouse's share is subtracted and what remains is the
    // stick.
    const vec2 stickHeld(input->GetAxisRaw("Mouse X") - mouse.x * InputState::kMouseAxisScale,
                         input->GetAxisRaw("Mouse Y") - mouse.y * InputState::kMouseAxisScale);
    // Dividing by the reference cancels the multiplier applied below: at 120 degrees per second
    // full tilt gives 24, which a sensitivity of 5 turns back into 120 and 10 into 240.
    vec2 look = stickHeld * (stickDegreesPerSecond / kReferenceSensitivity);
    // Tests the lock itself, not the button, so a cursor locked elsewhere also lets the mouse
    // look.
    if (input->cursorLockState() == CursorLockMode::Locked) {
        vec2 travel = MouseInZoneUnits(*zone, *input);
        if (invertMouseY) travel.y = -travel.y;
        look += travel;
    }
    look *= zone->magnitudeMultiplier;
    if (look == lastLook_) return;
    lastLook_ = look;
    zone->OutputPointerEventValue(look);
}

// The joystick stands for the whole set of controls: hiding it or setting the time scale to 0 ends
// play, while a finger holding it does not.
bool DesktopControls::Playing() const {
    const UIVirtualFreeJoystick* stick = joystick.Get();
    return stick && stick->isActiveAndEnabled() && world().time().timeScale() > 0;
}

void DesktopControls::LetGo() {
    for (KeyPress* press : {&jump_, &sprint_, &interact_, &hold_, &crane_}) {
        // Lifted without a click, so a pause in the middle of a press does not trigger the
        // button's action.
        Lift(*press, false);
        press->keyDown = false;
    }
    HoldCursor(false);
    UIVirtualFreeJoystick* stick = joystick.Get();
    // Zero goes out only if the keys sent the last motion; a joystick held by a finger is left to
    // that finger.
    if (stick && stick->isActiveAndEnabled() && !stick->isHeld() && lastMove_ != vec2(0))
        stick->OutputPointerEventValue(vec2(0));
    UIVirtualTouchZoneLook* zone = lookZone.Get();
    if (zone && zone->isActiveAndEnabled() && !zone->Pressed && lastLook_ != vec2(0))
        zone->OutputPointerEventValue(vec2(0));
    lastMove_ = lastLook_ = vec2(0);
}

void DesktopControls::Update() {
    const bool playing = Playing();
    const bool resumed = playing && !playing_;
    if (playing != playing_) {
        playing_ = playing;
        if (Navigation* navigation = Navigation::Of(world())) navigation->ClaimKeys(*this, playing);
        if (!playing) LetGo();
    }
    if (!playing) return;
    Walk();
    Look();
    const InputState* input = world().service<InputState>();
    ControlSetup* board = ControlSetup::setup.Get();
    struct KeyTap {
        KeyPress& press;
        Object* button;
        bool held;
    };
    // Buttons are looked up every frame, so a newly registered switchboard or a reassigned button
    // is picked up at once.
    const KeyTap taps[] = {
        {jump_, jumpButton.Get(), input && input->GetButton("Jump")},
        {sprint_, sprintButton.Get(), AnyHeld(sprintKeys)},
        {interact_, board ? board->InteractionButton.Get() : nullptr, AnyHeld(interactKeys)},
        {hold_, board ? board->HoldObjectButton.Get() : nullptr, AnyHeld(holdKeys)},
        {crane_, board ? board->InteractionCraneButton.Get() : nullptr, AnyHeld(craneKeys)},
    };
    for (const KeyTap& tap : taps) {
        // A key still held from the menus (Space on the resume button) waits for its next press.
        if (resumed) tap.press.keyDown = tap.held;
        Tap(tap.press, tap.button, tap.held);
    }
}

void DesktopControls::OnDisable() {
    // Let go of whatever the keys hold, as a lost finger would: released, no click.
    LetGo();
    if (Navigation* navigation = Navigation::Of(world())) navigation->ClaimKeys(*this, false);
    // Makes the first playing Update after re-enabling count as a resume, which claims the keys
    // again.
    playing_ = false;
}

}  // namespace kw
