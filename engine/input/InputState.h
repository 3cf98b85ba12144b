#pragma once
// What the player is doing right now: keys held and their edges this frame, named axes (raw and
// smoothed), the buttons "Jump", "Fire1" and "Fire2", the mouse, and fingers on the screen. Platform
// events or a scripted timeline write it at the start of each frame; game code reads it.
//
// Key names are compared without regard to case ("Escape" and "escape" are one key) and kept as
// first written. The keyboard's names are the ones SdlInputSource.h lists (letters "A".."Z", digits
// "0".."9", "F1".."F12", "Escape", "Space", "Return", "LeftShift", "UpArrow", ...); mouse buttons are
// also keys, "Mouse0" (left), "Mouse1" (right) and "Mouse2" (middle); gamepad buttons are "Gamepad A",
// "Gamepad B", "Gamepad X", "Gamepad Y", "Gamepad DpadUp", ...
//
// Named axes. An axis value combines a digital part (keys) with an analog part (a value held by
// SetAxis: a gamepad stick or a timeline; for the mouse axes also the mouse movement of this frame).
// The raw value is whichever part is larger in size, the keys winning a tie; the smoothed value
// (GetAxis) is the same with the keys' part smoothed by AdvanceAxes, once per frame:
//
//   axis                 keys (negative / positive)                         sensitivity  gravity
//   "Horizontal"         A, LeftArrow, Gamepad DpadLeft / D, RightArrow, ... 3 per s      3 per s
//   "Vertical"           S, DownArrow, Gamepad DpadDown / W, UpArrow, ...     3 per s      3 per s
//   "Jump"               - / Space, Gamepad A                                1000 per s   1000 per s
//   "Fire1"              - / LeftControl, Mouse0, Gamepad X                  1000 per s   1000 per s
//   "Fire2"              - / LeftAlt, Mouse1, Gamepad B                      1000 per s   1000 per s
//   "Mouse X", "Mouse Y" the mouse movement this frame in pixels x 0.1, plus the held value; not smoothed
//   "Mouse ScrollWheel"  the wheel's vertical scroll this frame x 0.1, plus the held value; not smoothed
//
// While keys push an axis, its smoothed value moves toward the keys' value at the sensitivity
// (full deflection in a third of a second for the movement axes); with no key (or both directions)
// held it falls back to 0 at the gravity; pressing the opposite direction snaps it through zero
// first, so a reversal never drags through the old direction. The button axes reach 1 within a frame.
// An axis name never defined reads as its held value only.
//
// No event is lost, however many arrive in one frame. Each key (mouse buttons included) and each
// finger takes at most one edge per frame: an event that would give it a second one (a key pressed
// and released, a finger that goes down and moves or lifts) waits, with every later event of the
// same key or finger, and applies at the start of the next frame, in arrival order. So a tap
// within one frame reads as a press in that frame and a release in the next, and a press and its
// first drag arrive as a press at the press point and then a move. While a mouse button's event
// waits, later mouse positions wait with it, so the button acts where the mouse was.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace kw {

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    vec2 position{0, 0};       // screen pixels, origin bottom-left
    vec2 deltaPosition{0, 0};  // since the previous frame
};

// None: the cursor moves freely. Locked: held at the window's centre, movement still reported.
// Confined: kept inside the window.
enum class CursorLockMode { None, Locked, Confined };

// One write to the input state from a source of events, as it arrived: what a recording of a run
// keeps. A key press that changes nothing (a repeat) is not one.
struct InputEvent {
    enum class Kind {
        Key,
        Axis,
        Touch,
        MousePosition,
        MouseMotion,
        MouseScroll,
        ScreenSize,
        MousePresent,
        MouseActsAsTouch,
        ReleaseAll
    };
    Kind kind = Kind::Key;
    std::string_view name;  // Key, Axis
    bool on = false;        // Key (down), MousePresent, MouseActsAsTouch
    float value = 0;        // Axis
    int id = 0;             // Touch
    TouchPhase phase = TouchPhase::Began;
    vec2 vector{0, 0};  // Touch, MousePosition (pixels), MouseMotion, MouseScroll, ScreenSize
};

class InputState {
public:
    static constexpr float kMoveAxisSensitivity = 3.0f;  // per second
    static constexpr float kMoveAxisGravity = 3.0f;      // per second
    static constexpr float kButtonAxisSpeed = 1000.0f;   // per second, both ways
    static constexpr float kMouseAxisScale = 0.1f;       // axis units per pixel (or wheel step)

    InputState();

    // Frame loop only: forgets last frame's edges (keys pressed or released, fingers that ended,
    // mouse movement), then applies the events that waited for this frame, before this frame's
    // events arrive.
    void BeginFrame();

    // ---- writing (platform events, timelines)
    void SetKey(std::string_view name, bool down);
    void SetAxis(std::string_view name, float value);  // held until changed; non-finite values read 0
    // A finger goes down (Began), moves (Moved) or lifts (Ended) at a screen position. Finger ids
    // are 0 or more; negative ids are refused (the event system gives those to the mouse).
    void SetTouch(int id, TouchPhase phase, vec2 position);
    void SetScreenSize(vec2 size);
    void SetMousePosition(vec2 position);        // screen pixels, origin bottom-left
    void AddMouseMotion(vec2 delta);             // pixels, y up; summed over the frame
    void AddMouseScroll(vec2 delta);             // wheel steps, y away from the user
    void SetMouseButton(int button, bool down);  // 0 left, 1 right, 2 middle; others are ignored
    // A mouse exists (the platform saw it move or click); the event system routes it as a pointer.
    void SetMousePresent(bool present);
    // The platform turns the mouse into a touch, so the mouse must not act as a pointer of its own.
    void SetMouseActsAsTouch(bool on);
    // Lets go of every key, mouse button and finger (the window lost focus: no key stays stuck).
    void ReleaseAll();
    // Sees every write above as it arrives, with the values as they are kept (a switch only when it
    // changes); writing the same again, in the same order, makes the same state.
    std::function<void(const InputEvent&)> observer;

    // Once per frame, after this frame's events: moves the smoothed axes by dt seconds.
    void AdvanceAxes(float dt);

    // ---- reading (game code)
    bool GetKey(std::string_view name) const;      // held now
    bool GetKeyDown(std::string_view name) const;  // went down this frame
    bool GetKeyUp(std::string_view name) const;    // went up this frame
    bool AnyKey() const;                           // any key or mouse button held
    bool AnyKeyDown() const;

    float GetAxis(std::string_view name) const;     // smoothed; 0 for an unknown axis
    float GetAxisRaw(std::string_view name) const;  // 0 for an axis never set
    // An axis used as a button: held while any of its keys is held or its held value is not 0.
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;

    vec2 mousePosition() const { return mousePosition_; }
    vec2 mouseDelta() const { return mouseDelta_; }
    vec2 mouseScrollDelta() const { return mouseScroll_; }
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    bool mousePresent() const { return mousePresent_; }
    bool mouseActsAsTouch() const { return mouseActsAsTouch_; }

    // The fingers reported to game code. With multi-touch off only one finger is reported: the one
    // that went down while no finger was reported; fingers that went down beside it stay unreported
    // for as long as they are held, even after it lifts.
    int touchCount() const;
    // Touch `index` of the reported ones, 0 <= index < touchCount(); a blank touch otherwise.
    const Touch& GetTouch(int index) const;
    bool multiTouchEnabled() const { return multiTouch_; }
    void SetMultiTouchEnabled(bool on) { multiTouch_ = on; }
    // Every finger on the screen, whatever the multi-touch switch says, in the order they went down.
    const std::vector<Touch>& touches() const { return touches_; }
    const Touch* FindTouch(int id) const;
    // A finger with this id is on the screen, has just lifted, or has events waiting.
    bool TouchIdInUse(int id) const;
    // Events waiting for a later frame.
    size_t waitingEventCount() const { return waiting_.size(); }

    CursorLockMode cursorLockState() const { return cursorLock_; }
    void SetCursorLockState(CursorLockMode mode) { cursorLock_ = mode; }
    bool cursorVisible() const { return cursorVisible_; }
    void SetCursorVisible(bool visible) { cursorVisible_ = visible; }

    vec2 screenSize() const { return screenSize_; }

private:
    struct Key {
        std::string name;
        bool down = false, pressed = false, released = false;
        bool wasDown = false;  // at the start of the frame
    };
    // An event that waits for the next frame: a key edge, a finger's event, or a mouse position.
    struct Waiting {
        enum class Kind { Key, Touch, MousePosition } kind = Kind::Key;
        int index = 0;  // key index, or finger id
        bool down = false;
        TouchPhase phase = TouchPhase::Began;
        vec2 position{0, 0};
    };
    struct Axis {
        std::string name;
        float value = 0;                                                // held by SetAxis
        float previous = 0;                                             // held value at the start of the frame
        float smoothed = 0;                                             // the keys' part, smoothed
        std::array<int, 3> negative{-1, -1, -1}, positive{-1, -1, -1};  // key indices
        float sensitivity = 0, gravity = 0;
        int mouse = -1;  // 0: mouse x, 1: mouse y, 2: wheel
    };
    int KeyIndex(std::string_view name);
    const Key* FindKey(std::string_view name) const;
    const Axis* FindAxis(std::string_view name) const;
    float KeysValue(const Axis& a) const;
    float AnalogValue(const Axis& a) const;
    bool AxisHeld(const Axis& a, bool before) const;
    bool Reported(const Touch& t) const;
    // Whether w must wait, given the first `before` waiting events (those that arrived before it).
    bool MustWait(const Waiting& w, size_t before) const;
    void Apply(const Waiting& w);
    void Arrive(const Waiting& w);  // applies w now or lets it wait
    void ApplyWaiting();
    // Tells the observer of an event of this kind, filled in only when someone observes.
    template <class Fill>
    void Observe(InputEvent::Kind kind, const Fill& fill) const {
        if (!observer) return;
        InputEvent e;
        e.kind = kind;
        fill(e);
        observer(e);
    }

    // Few distinct names ever appear, so plain lists beat maps and never allocate once seen.
    std::vector<Key> keys_;
    std::vector<Axis> axes_;
    std::vector<Touch> touches_;
    std::vector<Waiting> waiting_;  // arrival order
    int primaryTouch_ = -1;         // the finger reported with multi-touch off; -1 = none
    bool multiTouch_ = true;
    vec2 screenSize_{1920, 1080};
    vec2 mousePosition_{0, 0}, mouseDelta_{0, 0}, mouseScroll_{0, 0};
    bool mousePresent_ = false, mouseActsAsTouch_ = false;
    CursorLockMode cursorLock_ = CursorLockMode::None;
    bool cursorVisible_ = true;
};

}  // namespace kw
