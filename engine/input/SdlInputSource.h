#pragma once
// Input from SDL2's event queue: the keyboard, the mouse, fingers and gamepads, translated into the
// input state's names and conventions.
//
// - Keys go by their physical position (scancodes), so W, A, S and D stay under the same fingers on
//   every keyboard layout. Names: "A".."Z", "0".."9", "F1".."F12", "Escape", "Space", "Return",
//   "Tab", "Backspace", "Insert", "Delete", "Home", "End", "PageUp", "PageDown", "UpArrow",
//   "DownArrow", "LeftArrow", "RightArrow", "LeftShift", "RightShift", "LeftControl",
//   "RightControl", "LeftAlt", "RightAlt", "LeftMeta", "RightMeta", "Menu", "CapsLock",
//   "Numlock", "ScrollLock", "Print", "Pause", "Minus", "Equals", "LeftBracket", "RightBracket",
//   "Backslash", "Semicolon", "Quote", "BackQuote", "Comma", "Period", "Slash", "Keypad0".."Keypad9",
//   "KeypadPeriod", "KeypadDivide", "KeypadMultiply", "KeypadMinus", "KeypadPlus", "KeypadEnter",
//   "KeypadEquals". Key repeats are dropped: a held key goes down once.
// - The mouse: its position in screen pixels with the origin at the bottom left, its movement, its
//   wheel and its buttons (left 0, right 1, middle 2). Mouse events that SDL makes up from fingers
//   are dropped: the fingers report themselves.
// - Fingers: SDL's normalised coordinates (origin top left) become screen pixels (origin bottom
//   left); SDL's finger ids become small touch ids, the lowest free one first, as phones number them.
// - The mouse as a touch (desktop): with `mouseAsTouch`, SDL is told through its hint
//   SDL_HINT_MOUSE_TOUCH_EVENTS to send finger events for the left mouse button, so touch-only
//   controls work with a mouse; the input state is told too, so the event system does not route
//   the mouse a second time. (SDL converts only real mouse input; pushed events stay as they are.)
// - Gamepads: the left stick writes "Horizontal" and "Vertical" (up is +1) outside a dead zone,
//   the right stick "Mouse X" and "Mouse Y", the buttons keys named "Gamepad A", "Gamepad B", ...
//   ("Gamepad A" is Jump, "Gamepad X" Fire1, "Gamepad B" Fire2, the d-pad moves), the triggers
//   keys "Gamepad LeftTrigger" and "Gamepad RightTrigger" (down past half way).
// - The window: its size becomes the screen size; losing focus lets go of every key and finger.
//
// Poll drains SDL's queue (SDL_INIT_EVENTS or the video subsystem must be initialised); Handle
// translates one event and needs no initialised SDL at all.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/input/InputSource.h"
#include "engine/math/Math.h"

union SDL_Event;
struct SDL_Window;

namespace kw {

class InputState;

class SdlInputSource final : public InputSource {
public:
    struct Options {
        bool mouseAsTouch = true;    // desktop: the left mouse button also acts as a finger
        float stickDeadZone = 0.2f;  // fraction of a stick's travel that reads as 0
    };

    SdlInputSource() : SdlInputSource(Options{}) {}
    explicit SdlInputSource(Options options);
    ~SdlInputSource() override;
    SdlInputSource(const SdlInputSource&) = delete;
    SdlInputSource& operator=(const SdlInputSource&) = delete;

    // Drains SDL's event queue into the input state and applies the cursor's lock and visibility.
    void Poll(InputState& input) override;
    // Translates one event.
    void Handle(const SDL_Event& event, InputState& input);
    // The window whose size is the screen and whose mouse coordinates are translated; may be null.
    void SetWindow(SDL_Window* window, InputState& input);

    // SDL_QUIT arrived (the window was closed).
    bool quitRequested() const { return quitRequested_; }
    // Called with true when the window gains focus and false when it loses it.
    std::function<void(bool focused)> onFocus;

    // "" for keys and buttons without a name.
    static std::string_view KeyName(int scancode);
    static std::string_view GamepadButtonName(int button);

private:
    struct Finger {
        int64_t device = 0, finger = 0;
        bool held = false;  // false once lifted; the id is free again when the input state forgot it
    };
    int FingerId(int64_t device, int64_t finger, bool create, const InputState& input);
    vec2 MousePixels(float x, float y, const InputState& input) const;
    float Stick(int16_t value) const;
    void ApplyCursor(const InputState& input);

    Options options_;
    SDL_Window* window_ = nullptr;
    vec2 windowSize_{0, 0};  // SDL's window units; 0 = unknown, mouse units are pixels
    std::vector<Finger> fingers_;
    std::vector<void*> controllers_;
    bool stickMoved_ = false;
    bool quitRequested_ = false;
    bool cursorApplied_ = false;
    int appliedLock_ = 0;
    bool appliedVisible_ = true;
};

}  // namespace kw
