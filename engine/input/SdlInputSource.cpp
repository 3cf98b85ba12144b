/*
 * Turns SDL events into writes to the input state: keys, mouse, fingers, gamepad sticks and
 * buttons, screen size and loss of focus. Each Poll drains SDL's queue through Handle, which
 * translates one event at a time, and then passes the cursor mode that game code asked for back to
 * SDL. Positions leave here in screen pixels with the origin at the bottom left, so the window's
 * size and its pixel size must be known first, from SetWindow or from a resize event. The finger
 * table and the list of open controllers live across frames, because later events refer back to
 * them.
 */
#include "engine/input/SdlInputSource.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/input/InputState.h"

namespace kw {

namespace {

// The tables are indexed by the distance from the first scancode of a range, so their order and
// length must match SDL's numbering.
constexpr std::string_view kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                         "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
constexpr std::string_view kDigits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};  // SDL's order
constexpr std::string_view kFunctionKeys[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                              "F7", "F8", "F9", "F10", "F11", "F12"};
constexpr std::string_view kKeypadDigits[] = {"Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5",
                                              "Keypad6", "Keypad7", "Keypad8", "Keypad9", "Keypad0"};

// The event system leaves pointer ids below 0 to the mouse, so fingers count from 0.
constexpr int kMaxFingers = 32;

}  // namespace

// Ten finger slots are reserved up front, so the table does not allocate before an eleventh finger
// needs a slot.
SdlInputSource::SdlInputSource(Options options) : options_(options) {
    fingers_.reserve(10);
    // SDL reads the hint whenever it changes, before or after its video subsystem starts.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, options_.mouseAsTouch ? "1" : "0");
}

// SDL frees its controllers when that subsystem shuts down, so this object has to go first.
SdlInputSource::~SdlInputSource() {
    for (void* c : controllers_) SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
}

// Scancodes stand for places on the keyboard, not for the printed letters: on a French layout the
// key labelled A gives "Q". The views point at string literals, so they stay valid for good. An
// empty view means the key has no name here, and Handle drops it.
std::string_view SdlInputSource::KeyName(int scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return kLetters[scancode - SDL_SCANCODE_A];
    // SDL puts 0 after 9, so the range test runs from 1 to 0: the 0 key is 9 places after the 1
    // key and picks the last entry, "0".
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) return kDigits[scancode - SDL_SCANCODE_1];
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return kFunctionKeys[scancode - SDL_SCANCODE_F1];
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0)
        return kKeypadDigits[scancode - SDL_SCANCODE_KP_1];
    switch (scancode) {
        case SDL_SCANCODE_RETURN: return "Return";
        case SDL_SCANCODE_ESCAPE: return "Escape";
        case SDL_SCANCODE_BACKSPACE: return "Backspace";
        case SDL_SCANCODE_TAB: return "Tab";
        case SDL_SCANCODE_SPACE: return "Space";
        case SDL_SCANCODE_MINUS: return "Minus";
        case SDL_SCANCODE_EQUALS: return "Equals";
        case SDL_SCANCODE_LEFTBRACKET: return "LeftBracket";
        case SDL_SCANCODE_RIGHTBRACKET: return "RightBracket";
        case SDL_SCANCODE_BACKSLASH: return "Backslash";
        case SDL_SCANCODE_SEMICOLON: return "Semicolon";
        case SDL_SCANCODE_APOSTROPHE: return "Quote";
        case SDL_SCANCODE_GRAVE: return "BackQuote";
        case SDL_SCANCODE_COMMA: return "Comma";
        case SDL_SCANCODE_PERIOD: return "Period";
        case SDL_SCANCODE_SLASH: return "Slash";
        case SDL_SCANCODE_CAPSLOCK: return "CapsLock";
        case SDL_SCANCODE_PRINTSCREEN: return "Print";
        case SDL_SCANCODE_SCROLLLOCK: return "ScrollLock";
        case SDL_SCANCODE_PAUSE: return "Pause";
        case SDL_SCANCODE_INSERT: return "Insert";
        case SDL_SCANCODE_HOME: return "Home";
        case SDL_SCANCODE_PAGEUP: return "PageUp";
        case SDL_SCANCODE_DELETE: return "Delete";
        case SDL_SCANCODE_END: return "End";
        case SDL_SCANCODE_PAGEDOWN: return "PageDown";
        case SDL_SCANCODE_RIGHT: return "RightArrow";
        case SDL_SCANCODE_LEFT: return "LeftArrow";
        case SDL_SCANCODE_DOWN: return "DownArrow";
        case SDL_SCANCODE_UP: return "UpArrow";
        case SDL_SCANCODE_NUMLOCKCLEAR: return "Numlock";
        case SDL_SCANCODE_KP_DIVIDE: return "KeypadDivide";
        case SDL_SCANCODE_KP_MULTIPLY: return "KeypadMultiply";
        case SDL_SCANCODE_KP_MINUS: return "KeypadMinus";
        case SDL_SCANCODE_KP_PLUS: return "KeypadPlus";
        case SDL_SCANCODE_KP_ENTER: return "KeypadEnter";
        case SDL_SCANCODE_KP_PERIOD: return "KeypadPeriod";
        case SDL_SCANCODE_KP_EQUALS: return "KeypadEquals";
        case SDL_SCANCODE_APPLICATION: return "Menu";
        case SDL_SCANCODE_LCTRL: return "LeftControl";
        case SDL_SCANCODE_LSHIFT: return "LeftShift";
        case SDL_SCANCODE_LALT: return "LeftAlt";
        case SDL_SCANCODE_LGUI: return "LeftMeta";
        case SDL_SCANCODE_RCTRL: return "RightControl";
        case SDL_SCANCODE_RSHIFT: return "RightShift";
        case SDL_SCANCODE_RALT: return "RightAlt";
        case SDL_SCANCODE_RGUI: return "RightMeta";
        default: return "";
    }
}

// The spelling must agree with the key names that the named axes bind, such as "Gamepad A" for
// "Jump"; a changed name here would cut that button off from its axis.
std::string_view SdlInputSource::GamepadButtonName(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return "Gamepad A";
        case SDL_CONTROLLER_BUTTON_B: return "Gamepad B";
        case SDL_CONTROLLER_BUTTON_X: return "Gamepad X";
        case SDL_CONTROLLER_BUTTON_Y: return "Gamepad Y";
        case SDL_CONTROLLER_BUTTON_BACK: return "Gamepad Back";
        case SDL_CONTROLLER_BUTTON_GUIDE: return "Gamepad Guide";
        case SDL_CONTROLLER_BUTTON_START: return "Gamepad Start";
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "Gamepad LeftStick";
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "Gamepad RightStick";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "Gamepad LeftShoulder";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "Gamepad RightShoulder";
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return "Gamepad DpadUp";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "Gamepad DpadDown";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "Gamepad DpadLeft";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "Gamepad DpadRight";
        default: return "";
    }
}

// The window is only borrowed, and null detaches it while the last screen size stays in force. A
// window size of zero means unknown, which makes the mouse scale fall back to 1.
void SdlInputSource::SetWindow(SDL_Window* window, InputState& input) {
    window_ = window;
    windowSize_ = vec2(0, 0);
    if (!window) return;
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    // On a high-density display this is larger than the window size; the ratio of the two converts
    // mouse coordinates to pixels.
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    if (w > 0 && h > 0) windowSize_ = vec2(float(w), float(h));
    if (pw > 0 && ph > 0) input.SetScreenSize(vec2(float(pw), float(ph)));
}

// Scales from window units to pixels, then flips y, since SDL counts down from the top. With an
// 800 x 600 window on a 1600 x 1200 pixel screen, the point (100, 50) becomes (200, 1100).
vec2 SdlInputSource::MousePixels(float x, float y, const InputState& input) const {
    vec2 screen = input.screenSize();
    vec2 scale = windowSize_.x > 0 && windowSize_.y > 0 ? screen / windowSize_ : vec2(1, 1);
    return vec2(x * scale.x, screen.y - y * scale.y);
}

// Maps a stick reading to -1..1 with the dead zone cut out and the rest stretched, so the value
// grows from 0 at the zone's edge instead of jumping. With a dead zone of 0.2, a push of 0.6 gives
// (0.6 - 0.2) / 0.8 = 0.5.
float SdlInputSource::Stick(int16_t value) const {
    // The range of int16_t is lopsided: -32768 / 32767 falls just below -1 and is clamped.
    float v = std::max(-1.0f, float(value) / 32767.0f);
    // The upper limit of 0.99 keeps the divisor below from reaching 0.
    float dead = std::clamp(options_.stickDeadZone, 0.0f, 0.99f);
    float size = std::abs(v);
    if (size <= dead) return 0;
    return std::copysign((size - dead) / (1 - dead), v);
}

// Gives a finger its small id, which is its index in the table. Slots are reused but not erased,
// since removing one would shift the ids of the fingers after it. Both device and finger must
// match, because two touch devices may use the same finger number. Returns -1 when there is no
// match and none may be made, or when the table is full.
int SdlInputSource::FingerId(int64_t device, int64_t finger, bool create, const InputState& input) {
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i].held && fingers_[i].device == device && fingers_[i].finger == finger) return int(i);
    if (!create) return -1;
    // The lowest id that is neither held, nor still reported as a finger that just lifted, nor
    // waiting for a later frame.
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (!fingers_[i].held && !input.TouchIdInUse(int(i))) {
            // If finger 0 lifts and another lands in the same frame, id 0 is still in use, so the
            // newcomer gets 1 and the two are not mixed up.
            fingers_[i] = Finger{device, finger, true};
            return int(i);
        }
    if (fingers_.size() >= size_t(kMaxFingers)) return -1;
    fingers_.push_back(Finger{device, finger, true});
    return int(fingers_.size() - 1);
}

// Translates one event. Event types and keys without a case or a name here are dropped.
void SdlInputSource::Handle(const SDL_Event& e, InputState& input) {
    input.SetMouseActsAsTouch(options_.mouseAsTouch);
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // The system's auto-repeat sends more key-down events while a key is held; only the
            // first is a press.
            if (e.key.repeat) break;
            std::string_view name = KeyName(int(e.key.keysym.scancode));
            if (!name.empty()) input.SetKey(name, e.type == SDL_KEYDOWN);
            break;
        }
        case SDL_MOUSEMOTION:
            // SDL can also make mouse events out of touches. Those fingers already arrive as
            // finger events, so taking both would count them twice.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            input.SetMousePresent(true);
            input.SetMousePosition(MousePixels(float(e.motion.x), float(e.motion.y), input));
            {
                // Movement is scaled like a position, but it is a difference and has no origin to
                // subtract, so y is only negated.
                vec2 scale = windowSize_.x > 0 && windowSize_.y > 0 ? input.screenSize() / windowSize_ : vec2(1, 1);
                input.AddMouseMotion(vec2(float(e.motion.xrel) * scale.x, -float(e.motion.yrel) * scale.y));
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            input.SetMousePresent(true);
            // The position goes in before the button, so the press or release acts at the point of
            // the click even when no motion event came first.
            input.SetMousePosition(MousePixels(float(e.button.x), float(e.button.y), input));
            // Extra buttons become -1, which SetMouseButton ignores.
            int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                         : e.button.button == SDL_BUTTON_RIGHT  ? 1
                         : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                : -1;
            input.SetMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // With a flipped (natural) wheel direction SDL reports the opposite sign; multiplying
            // by -1 restores it.
            float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            input.AddMouseScroll(vec2(e.wheel.preciseX, e.wheel.preciseY) * flip);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            vec2 screen = input.screenSize();
            // SDL gives finger positions as fractions of the window with y downward, so a y of
            // 0.25 on a screen 1000 pixels high becomes 750.
            vec2 pos(e.tfinger.x * screen.x, (1.0f - e.tfinger.y) * screen.y);
            // Checked before FingerId, so a bad position does not take up a slot.
            if (!std::isfinite(pos.x) || !std::isfinite(pos.y)) break;
            // A lift may only look up a slot, not claim one.
            int id = FingerId(e.tfinger.touchId, e.tfinger.fingerId, e.type != SDL_FINGERUP, input);
            if (id < 0) break;  // the lift of a finger never seen, or more fingers than anyone has
            if (e.type == SDL_FINGERUP) {
                // The slot is freed after the lift is passed on; from then on TouchIdInUse alone
                // guards the id until the lift has been reported.
                input.SetTouch(id, TouchPhase::Ended, pos);
                fingers_[size_t(id)].held = false;
            } else {
                input.SetTouch(id, e.type == SDL_FINGERDOWN ? TouchPhase::Began : TouchPhase::Moved, pos);
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // In this event the field is a device index, while in the removal event it is an
            // instance id, hence the different lookups.
            if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_IsGameController(e.cdevice.which))
                if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                    bool known = false;
                    for (void* o : controllers_) known = known || o == c;
                    if (!known) controllers_.push_back(c);
                }
            break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            SDL_GameController* c =
                SDL_WasInit(SDL_INIT_GAMECONTROLLER) ? SDL_GameControllerFromInstanceID(e.cdevice.which) : nullptr;
            // A null controller matches nothing, as only opened ones are stored. Erasing the entry
            // keeps the destructor from closing the same pointer again.
            for (size_t i = 0; i < controllers_.size(); ++i)
                if (controllers_[i] == c) {
                    SDL_GameControllerClose(c);
                    controllers_.erase(controllers_.begin() + long(i));
                    break;
                }
            // If no controller axis has reported since the last reset, the held axis values are
            // left alone, as they may come from another writer.
            if (stickMoved_) {  // an unplugged stick does not keep the character walking
                for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y"}) input.SetAxis(axis, 0);
                stickMoved_ = false;
            }
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            float v = Stick(e.caxis.value);
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX: input.SetAxis("Horizontal", v); break;
                // SDL's stick y grows downward, so it is negated: a full push up reads -1 and
                // becomes +1 on "Vertical".
                case SDL_CONTROLLER_AXIS_LEFTY: input.SetAxis("Vertical", -v); break;
                case SDL_CONTROLLER_AXIS_RIGHTX: input.SetAxis("Mouse X", v); break;
                case SDL_CONTROLLER_AXIS_RIGHTY: input.SetAxis("Mouse Y", -v); break;
                // Triggers act as keys that go down past about half travel: 20000 is held, 16384
                // is not yet.
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT: input.SetKey("Gamepad LeftTrigger", e.caxis.value > 16384); break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                    input.SetKey("Gamepad RightTrigger", e.caxis.value > 16384);
                    break;
                default: break;
            }
            stickMoved_ = true;
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            std::string_view name = GamepadButtonName(e.cbutton.button);
            if (!name.empty()) input.SetKey(name, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // An empty size is skipped, which keeps the last usable scale.
                    if (e.window.data1 > 0 && e.window.data2 > 0) {
                        windowSize_ = vec2(float(e.window.data1), float(e.window.data2));
                        int pw = 0, ph = 0;
                        if (window_) SDL_GetWindowSizeInPixels(window_, &pw, &ph);
                        // Without a window, or if SDL gives no pixel size, the window size stands
                        // in and the mouse scale becomes 1.
                        input.SetScreenSize(pw > 0 && ph > 0 ? vec2(float(pw), float(ph)) : windowSize_);
                    }
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (onFocus) onFocus(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Both sides must forget the fingers: the input state lets go of them, and the
                    // slots are freed so that a lift coming straight after finds no match and is
                    // dropped. The callback runs last and so is called after everything is
                    // released.
                    input.ReleaseAll();
                    for (Finger& f : fingers_) f.held = false;
                    if (onFocus) onFocus(false);
                    break;
                default: break;
            }
            break;
        // The quit is only noted; Poll still handles the events queued behind it.
        case SDL_QUIT: quitRequested_ = true; break;
        default: break;
    }
}

// Calls SDL only when the wanted lock or visibility differs from what was last applied, so a
// change made directly through SDL goes unnoticed here. Before the video subsystem is up nothing
// is recorded, and the next Poll tries again.
void SdlInputSource::ApplyCursor(const InputState& input) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    int lock = int(input.cursorLockState());
    bool visible = input.cursorVisible();
    if (cursorApplied_ && lock == appliedLock_ && visible == appliedVisible_) return;
    SDL_SetRelativeMouseMode(input.cursorLockState() == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE);
    if (window_) SDL_SetWindowGrab(window_, input.cursorLockState() == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
    // A locked cursor stays hidden even if game code asks for a visible one.
    SDL_ShowCursor(visible && input.cursorLockState() != CursorLockMode::Locked ? SDL_ENABLE : SDL_DISABLE);
    cursorApplied_ = true;
    appliedLock_ = lock;
    appliedVisible_ = visible;
}

void SdlInputSource::Poll(InputState& input) {
    // Also set here, not just in Handle, so that it holds in a frame without events.
    input.SetMouseActsAsTouch(options_.mouseAsTouch);
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e, input);
    // Done once after the queue is empty, even if no event came, so a cursor mode set by game code
    // takes effect at the next Poll.
    ApplyCursor(input);
}

}  // namespace kw
