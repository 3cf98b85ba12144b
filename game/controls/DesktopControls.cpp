#include "game/controls/DesktopControls.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/ui/Button.h"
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
    if (virtualButton) virtualButton->OutputButtonStateValue(down);
    if (!down && click) {
        if (virtualButton) virtualButton->OutputButtonClickEvent();
        if (plainButton) plainButton->Press();
    }
    return virtualButton || plainButton;
}

}  // namespace

void DesktopControls::Reflect(TypeBuilder<DesktopControls>& t) {
    t.Field("joystick", &DesktopControls::joystick)
        .Field("lookZone", &DesktopControls::lookZone)
        .Field("jumpButton", &DesktopControls::jumpButton)
        .Field("sprintButton", &DesktopControls::sprintButton)
        .Field("sprintKeys", &DesktopControls::sprintKeys)
        .Field("interactKeys", &DesktopControls::interactKeys)
        .Field("holdKeys", &DesktopControls::holdKeys)
        .Field("craneKeys", &DesktopControls::craneKeys)
        .Field("lookButton", &DesktopControls::lookButton)
        .Field("mouseDegreesPerPixel", &DesktopControls::mouseDegreesPerPixel)
        .Field("stickDegreesPerSecond", &DesktopControls::stickDegreesPerSecond)
        .Field("invertMouseY", &DesktopControls::invertMouseY);
}

void DesktopControls::Start() {
    if (!joystick) LogError(DisplayName() + ": joystick is not set; keys do not walk");
    if (!lookZone) LogError(DisplayName() + ": lookZone is not set; the mouse does not look");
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
    if (keyDown == press.keyDown) return;
    press.keyDown = keyDown;
    if (!keyDown) {
        Lift(press, true);
        return;
    }
    if (!button || !button->activeInHierarchy()) return;
    press.pressed = button;
    ControlSetup* board = ControlSetup::setup.Get();
    if (!PressLike(*button, true, false) && press.flag && board) (board->*press.flag)(true);
}

void DesktopControls::Lift(KeyPress& press, bool click) {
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
    if (const float length = glm::length(move); length > 1.0f) move /= length;
    if (move == lastMove_) return;
    lastMove_ = move;
    stick->OutputPointerEventValue(move * stick->magnitudeMultiplier);
}

void DesktopControls::Look() {
    UIVirtualTouchZoneLook* zone = lookZone.Get();
    const InputState* input = world().service<InputState>();
    if (!zone || !input || !zone->isActiveAndEnabled() || zone->Pressed) {
        lastLook_ = vec2(0);
        return;
    }
    vec2 look(0);
    const float dt = world().time().deltaTime();
    if (dt > 0) {
        // The controller adds look x frame time: a per-frame turn in degrees is sent divided by dt.
        const float scale = zone->magnitudeMultiplier / kReferenceSensitivity;
        const vec2 mouse = input->mouseDelta();
        const vec2 stickHeld(input->GetAxisRaw("Mouse X") - mouse.x * InputState::kMouseAxisScale,
                             input->GetAxisRaw("Mouse Y") - mouse.y * InputState::kMouseAxisScale);
        look = stickHeld * stickDegreesPerSecond;
        if (input->cursorLockState() == CursorLockMode::Locked || input->GetKey(lookButton))
            look += mouse * (mouseDegreesPerPixel / dt);
        look *= scale;
        if (!invertMouseY) look.y = -look.y;  // pitch grows downward
    }
    if (look == lastLook_) return;
    lastLook_ = look;
    zone->OutputPointerEventValue(look);
}

void DesktopControls::Update() {
    Walk();
    Look();
    const InputState* input = world().service<InputState>();
    ControlSetup* board = ControlSetup::setup.Get();
    Tap(jump_, jumpButton.Get(), input && input->GetButton("Jump"));
    Tap(sprint_, sprintButton.Get(), AnyHeld(sprintKeys));
    Tap(interact_, board ? board->InteractionButton.Get() : nullptr, AnyHeld(interactKeys));
    Tap(hold_, board ? board->HoldObjectButton.Get() : nullptr, AnyHeld(holdKeys));
    Tap(crane_, board ? board->InteractionCraneButton.Get() : nullptr, AnyHeld(craneKeys));
}

void DesktopControls::OnDisable() {
    // Let go of whatever the keys hold, as a lost finger would: released, no click.
    for (KeyPress* press : {&jump_, &sprint_, &interact_, &hold_, &crane_}) {
        Lift(*press, false);
        press->keyDown = false;
    }
    lastMove_ = lastLook_ = vec2(0);
}

}  // namespace kw
