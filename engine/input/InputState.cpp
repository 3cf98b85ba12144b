/*
 * Holds the input of the current frame and answers queries about keys, axes, buttons, touches and
 * the mouse. Key, touch and mouse position events go through Arrive, which applies them at once or
 * puts them in waiting_, so that a key or finger takes at most one edge a frame. BeginFrame must
 * run before a frame's events: it clears the last frame's edges and motion, then applies what
 * waited. Axis values, mouse motion and scroll skip the queue. AdvanceAxes turns held keys into
 * the smoothed values that GetAxis reads.
 */
#include "engine/input/InputState.h"

#include <algorithm>
#include <cmath>

namespace kw {

namespace {

// Up to three keys push each side of an axis; unused places are null. The mouse field picks a
// motion source in AnalogValue: 0 for x motion, 1 for y motion, 2 for vertical scroll, -1 for
// none.
struct AxisDefinition {
    const char* name;
    const char* negative[3];
    const char* positive[3];
    float sensitivity, gravity;
    int mouse;
};

// Rows with a sensitivity of 0 have no keys to smooth, and AdvanceAxes skips them.
constexpr AxisDefinition kAxisDefinitions[] = {
    {"Horizontal",
     {"A", "LeftArrow", "Gamepad DpadLeft"},
     {"D", "RightArrow", "Gamepad DpadRight"},
     InputState::kMoveAxisSensitivity,
     InputState::kMoveAxisGravity,
     -1},
    {"Vertical",
     {"S", "DownArrow", "Gamepad DpadDown"},
     {"W", "UpArrow", "Gamepad DpadUp"},
     InputState::kMoveAxisSensitivity,
     InputState::kMoveAxisGravity,
     -1},
    {"Jump", {}, {"Space", "Gamepad A"}, InputState::kButtonAxisSpeed, InputState::kButtonAxisSpeed, -1},
    {"Fire1",
     {},
     {"LeftControl", "Mouse0", "Gamepad X"},
     InputState::kButtonAxisSpeed,
     InputState::kButtonAxisSpeed,
     -1},
    {"Fire2", {}, {"LeftAlt", "Mouse1", "Gamepad B"}, InputState::kButtonAxisSpeed, InputState::kButtonAxisSpeed, -1},
    {"Mouse X", {}, {}, 0, 0, 0},
    {"Mouse Y", {}, {}, 0, 0, 1},
    {"Mouse ScrollWheel", {}, {}, 0, 0, 2},
};

// The position in this list is the button number, and also the key's index in keys_.
constexpr const char* kMouseKeys[] = {"Mouse0", "Mouse1", "Mouse2"};

// Ignores case for ASCII letters only, so "leftarrow" matches "LeftArrow"; other bytes must be
// equal.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// A NaN added to a frame's motion would spoil the whole sum, so it counts as no motion.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// Static, because GetTouch returns a reference to it. Its id of -1 matches no finger, since
// SetTouch refuses negative ids.
const Touch kNoTouch{-1, TouchPhase::Ended, {0, 0}, {0, 0}};

}  // namespace

InputState::InputState() {
    keys_.reserve(64);
    axes_.reserve(16);
    touches_.reserve(10);
    waiting_.reserve(32);
    // These must be the first keys registered: MustWait and the GetMouseButton methods take
    // indexes 0 to 2 to be the mouse buttons.
    for (const char* m : kMouseKeys) KeyIndex(m);
    for (const AxisDefinition& d : kAxisDefinitions) {
        Axis a;
        a.name = d.name;
        for (int i = 0; i < 3; ++i) {
            if (d.negative[i]) a.negative[i] = KeyIndex(d.negative[i]);
            if (d.positive[i]) a.positive[i] = KeyIndex(d.positive[i]);
        }
        a.sensitivity = d.sensitivity;
        a.gravity = d.gravity;
        a.mouse = d.mouse;
        axes_.push_back(std::move(a));
    }
}

void InputState::BeginFrame() {
    for (Key& k : keys_) {
        k.pressed = k.released = false;
        // Taken before ApplyWaiting below, so that a waiting press applied in this frame still
        // counts as a change for GetButtonDown.
        k.wasDown = k.down;
    }
    for (Axis& a : axes_) a.previous = a.value;
    // An ended finger stays readable for the rest of the frame it ended in and goes here. If it
    // was the primary one, the next new finger takes that role; fingers already down do not.
    std::erase_if(touches_, [this](const Touch& t) {
        if (t.phase != TouchPhase::Ended) return false;
        if (t.id == primaryTouch_) primaryTouch_ = -1;
        return true;
    });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = vec2(0, 0);
    }
    mouseDelta_ = vec2(0, 0);
    mouseScroll_ = vec2(0, 0);
    // Must come last: MustWait reads the edges and touch phases, and those of the last frame would
    // hold the events back once more.
    ApplyWaiting();
}

// ---------------------------------------------------------------- events that wait a frame

bool InputState::MustWait(const Waiting& w, size_t before) const {
    using Kind = Waiting::Kind;
    // Indexes below three are the mouse buttons, registered first by the constructor.
    const bool mouseButton = w.kind == Kind::Key && w.index < int(std::size(kMouseKeys));
    // Only the first "before" entries count: the whole queue for a new event, just the entries
    // kept so far in ApplyWaiting.
    for (size_t i = 0; i < before; ++i) {
        const Waiting& o = waiting_[i];
        if (o.kind == w.kind && o.index == w.index && w.kind != Kind::MousePosition) return true;
        // Mouse positions and mouse buttons keep their order among each other.
        const bool otherMouse =
            o.kind == Kind::MousePosition || (o.kind == Kind::Key && o.index < int(std::size(kMouseKeys)));
        // A mouse press that waits thus holds back the moves after it, and a waiting move holds
        // back later presses.
        if ((mouseButton || w.kind == Kind::MousePosition) && otherMouse) return true;
    }
    switch (w.kind) {
        case Kind::Key: {
            const Key& k = keys_[size_t(w.index)];
            // If a key goes down and up within one frame, the release waits: GetKeyDown is true in
            // this frame and GetKeyUp in the next.
            return k.pressed || k.released;
        }
        case Kind::Touch: {
            const Touch* t = FindTouch(w.index);
            // Began and Ended each stay visible for a frame, and a reused id waits until the old
            // finger is removed. Moves do not wait for each other.
            return t && (t->phase == TouchPhase::Began || t->phase == TouchPhase::Ended);
        }
        case Kind::MousePosition: return false;
    }
    return false;
}

void InputState::Apply(const Waiting& w) {
    switch (w.kind) {
        case Waiting::Kind::Key: {
            Key& k = keys_[size_t(w.index)];
            // Setting the state the key already has must not raise an edge.
            if (k.down == w.down) return;
            k.down = w.down;
            (w.down ? k.pressed : k.released) = true;
            return;
        }
        case Waiting::Kind::Touch: {
            auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == w.index; });
            if (it == touches_.end()) {
                // A finger that was never seen going down starts now, whatever the event says.
                TouchPhase phase = w.phase == TouchPhase::Ended ? TouchPhase::Ended : TouchPhase::Began;
                touches_.push_back(Touch{w.index, phase, w.position});
                // The first finger to arrive while there is no primary one becomes primary, and
                // stays so until it is removed.
                if (primaryTouch_ < 0) primaryTouch_ = w.index;
                return;
            }
            // Several moves in a frame add up: from x 10 to 13 and then 18 gives a delta of 8. The
            // delta needs the old position, so it comes first.
            it->deltaPosition += w.position - it->position;
            it->position = w.position;
            it->phase = w.phase;
            return;
        }
        case Waiting::Kind::MousePosition: mousePosition_ = w.position; return;
    }
}

void InputState::Arrive(const Waiting& w) {
    if (MustWait(w, waiting_.size()))
        waiting_.push_back(w);
    else
        Apply(w);
}

// Each waiting event applies unless an event before it still waits for its key or finger, or its
// key or finger already changed this frame; the rest keep their order for the next frame.
void InputState::ApplyWaiting() {
    // Entries that still wait are packed to the front in their order. With up and down of one key
    // waiting, up applies in this frame and down stays, as the key has now changed; down applies
    // in the next.
    size_t kept = 0;
    for (size_t i = 0; i < waiting_.size(); ++i) {
        const Waiting w = waiting_[i];
        if (MustWait(w, kept))
            waiting_[kept++] = w;
        else
            Apply(w);
    }
    waiting_.resize(kept);
}

// True also for a finger that ended in this frame, until BeginFrame removes it, and for one whose
// events still wait.
bool InputState::TouchIdInUse(int id) const {
    if (FindTouch(id)) return true;
    return std::any_of(waiting_.begin(), waiting_.end(),
                       [id](const Waiting& w) { return w.kind == Waiting::Kind::Touch && w.index == id; });
}

// Adds a key for an unknown name. Keys are only appended, so the indexes held by axes and waiting
// events stay valid, while a pointer from FindKey may not survive the growth.
int InputState::KeyIndex(std::string_view name) {
    for (size_t i = 0; i < keys_.size(); ++i)
        if (SameName(keys_[i].name, name)) return int(i);
    keys_.push_back(Key{std::string(name)});
    return int(keys_.size() - 1);
}

// Unlike KeyIndex, a query for an unknown name adds nothing.
const InputState::Key* InputState::FindKey(std::string_view name) const {
    for (const Key& k : keys_)
        if (SameName(k.name, name)) return &k;
    return nullptr;
}

// Axis names must match exactly, case included, unlike key names.
const InputState::Axis* InputState::FindAxis(std::string_view name) const {
    for (const Axis& a : axes_)
        if (a.name == name) return &a;
    return nullptr;
}

void InputState::SetKey(std::string_view name, bool down) {
    if (name.empty()) return;
    const int index = KeyIndex(name);
    // The key's state once everything that waits has applied: a repeat of it changes nothing.
    bool latest = keys_[size_t(index)].down;
    // The last match wins. After a press in this frame with its release still waiting, the latest
    // state is up, so a second press is accepted and queued.
    for (const Waiting& w : waiting_)
        if (w.kind == Waiting::Kind::Key && w.index == index) latest = w.down;
    if (latest == down) return;
    // Observers get the event when it arrives, even if it then waits for a later frame.
    Observe(InputEvent::Kind::Key, [&](InputEvent& e) {
        e.name = name;
        e.on = down;
    });
    Arrive(Waiting{Waiting::Kind::Key, index, down});
}

// The value applies at once and holds until it is set again; BeginFrame only copies it to
// previous. An unknown name makes a new axis.
void InputState::SetAxis(std::string_view name, float value) {
    value = Finite(value);
    Observe(InputEvent::Kind::Axis, [&](InputEvent& e) {
        e.name = name;
        e.value = value;
    });
    for (Axis& a : axes_)
        if (a.name == name) {
            a.value = value;
            return;
        }
    Axis a;
    a.name = std::string(name);
    a.value = value;
    axes_.push_back(std::move(a));
}

void InputState::SetTouch(int id, TouchPhase phase, vec2 position) {
    if (id < 0) return;  // negative pointer ids belong to the mouse
    // The event itself is kept, since dropping an Ended would leave the finger down. It takes the
    // finger's newest position, a waiting one before the applied one, or zero for an unknown
    // finger.
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) {
        const Touch* t = FindTouch(id);
        position = t ? t->position : vec2(0, 0);
        for (const Waiting& w : waiting_)
            if (w.kind == Waiting::Kind::Touch && w.index == id) position = w.position;
    }
    Observe(InputEvent::Kind::Touch, [&](InputEvent& e) {
        e.id = id;
        e.phase = phase;
        e.vector = position;
    });
    Arrive(Waiting{Waiting::Kind::Touch, id, false, phase, position});
}

void InputState::SetMousePosition(vec2 position) {
    // This event carries nothing but the position, so a bad one is dropped whole.
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) return;
    Observe(InputEvent::Kind::MousePosition, [&](InputEvent& e) { e.vector = position; });
    Arrive(Waiting{Waiting::Kind::MousePosition, 0, false, TouchPhase::Began, position});
}

void InputState::AddMouseMotion(vec2 delta) {
    delta = vec2(Finite(delta.x), Finite(delta.y));
    Observe(InputEvent::Kind::MouseMotion, [&](InputEvent& e) { e.vector = delta; });
    // Adds up over the frame until BeginFrame clears it.
    mouseDelta_ += delta;
}

void InputState::AddMouseScroll(vec2 delta) {
    delta = vec2(Finite(delta.x), Finite(delta.y));
    Observe(InputEvent::Kind::MouseScroll, [&](InputEvent& e) { e.vector = delta; });
    mouseScroll_ += delta;
}

void InputState::SetScreenSize(vec2 size) {
    // Only a real change is reported, so callers may set the size every frame.
    if (size != screenSize_) Observe(InputEvent::Kind::ScreenSize, [&](InputEvent& e) { e.vector = size; });
    screenSize_ = size;
}

void InputState::SetMousePresent(bool present) {
    if (present != mousePresent_) Observe(InputEvent::Kind::MousePresent, [&](InputEvent& e) { e.on = present; });
    mousePresent_ = present;
}

void InputState::SetMouseActsAsTouch(bool on) {
    if (on != mouseActsAsTouch_) Observe(InputEvent::Kind::MouseActsAsTouch, [&](InputEvent& e) { e.on = on; });
    mouseActsAsTouch_ = on;
}

void InputState::SetMouseButton(int button, bool down) {
    if (button >= 0 && button < 3) SetKey(kMouseKeys[button], down);
}

// What waits is dropped: its presses must not come back once the window lost focus. A key or finger
// that changed this frame lifts in the next.
void InputState::ReleaseAll() {
    // Reported as one event; the lifts below go straight to Arrive and are not observed one by
    // one.
    Observe(InputEvent::Kind::ReleaseAll, [](InputEvent&) {});
    waiting_.clear();
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i].down) Arrive(Waiting{Waiting::Kind::Key, int(i), false});
    for (size_t i = 0; i < touches_.size(); ++i)  // Apply changes a known finger in place
        if (const Touch t = touches_[i]; t.phase != TouchPhase::Ended)
            Arrive(Waiting{Waiting::Kind::Touch, t.id, false, TouchPhase::Ended, t.position});
}

// Gives -1, 0 or 1. Each side counts once however many of its keys are down: D with RightArrow
// gives 1, and adding A gives 0.
float InputState::KeysValue(const Axis& a) const {
    float v = 0;
    for (int i : a.positive)
        if (i >= 0 && keys_[size_t(i)].down) {
            v += 1;
            break;
        }
    for (int i : a.negative)
        if (i >= 0 && keys_[size_t(i)].down) {
            v -= 1;
            break;
        }
    return v;
}

// Mouse motion comes on top of the value given to SetAxis and is not limited to the range -1 to 1.
float InputState::AnalogValue(const Axis& a) const {
    float v = a.value;
    if (a.mouse == 0) v += mouseDelta_.x * kMouseAxisScale;
    if (a.mouse == 1) v += mouseDelta_.y * kMouseAxisScale;
    if (a.mouse == 2) v += mouseScroll_.y * kMouseAxisScale;
    return v;
}

void InputState::AdvanceAxes(float dt) {
    // A bad or negative time step counts as 0, so the smoothed values do not move, though the snap
    // through zero still happens.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    for (Axis& a : axes_) {
        if (a.sensitivity <= 0) continue;
        float target = KeysValue(a);
        if (target != 0) {
            // With smoothed at 0.6 and a target of -1, the move starts from 0 and not from 0.6, so
            // a reversal answers at once.
            if (a.smoothed != 0 && (target > 0) != (a.smoothed > 0)) a.smoothed = 0;  // snap through zero
            a.smoothed = MoveTowards(a.smoothed, target, a.sensitivity * dt);
        } else {
            // Gravity applies when no key is held and also when both sides cancel out.
            a.smoothed = MoveTowards(a.smoothed, 0.0f, a.gravity * dt);
        }
    }
}

bool InputState::GetKey(std::string_view name) const {
    const Key* k = FindKey(name);
    return k && k->down;
}

bool InputState::GetKeyDown(std::string_view name) const {
    const Key* k = FindKey(name);
    return k && k->pressed;
}

bool InputState::GetKeyUp(std::string_view name) const {
    const Key* k = FindKey(name);
    return k && k->released;
}

bool InputState::AnyKey() const {
    return std::any_of(keys_.begin(), keys_.end(), [](const Key& k) { return k.down; });
}

bool InputState::AnyKeyDown() const {
    return std::any_of(keys_.begin(), keys_.end(), [](const Key& k) { return k.pressed; });
}

float InputState::GetAxisRaw(std::string_view name) const {
    const Axis* a = FindAxis(name);
    if (!a) return 0;
    float keys = KeysValue(*a), analog = AnalogValue(*a);
    // The stronger source wins and keys win a tie: keys at -1 against analog 0.4 gives -1, while
    // analog 1.5 beats keys at 1.
    return keys != 0 && std::abs(keys) >= std::abs(analog) ? keys : analog;
}

float InputState::GetAxis(std::string_view name) const {
    const Axis* a = FindAxis(name);
    if (!a) return 0;
    float analog = AnalogValue(*a);
    // The same choice as in GetAxisRaw, with the smoothed value in place of the raw keys.
    return a->smoothed != 0 && std::abs(a->smoothed) >= std::abs(analog) ? a->smoothed : analog;
}

// A key on either side or a non-zero SetAxis value holds the axis; mouse motion does not. With
// before set, it reads the state saved by BeginFrame.
bool InputState::AxisHeld(const Axis& a, bool before) const {
    if ((before ? a.previous : a.value) != 0) return true;
    for (const auto* list : {&a.negative, &a.positive})
        for (int i : *list)
            if (i >= 0 && (before ? keys_[size_t(i)].wasDown : keys_[size_t(i)].down)) return true;
    return false;
}

bool InputState::GetButton(std::string_view name) const {
    const Axis* a = FindAxis(name);
    return a && AxisHeld(*a, false);
}

// A key takes one edge a frame, so a button is down (up) this frame when it was not held (held)
// at the start of the frame and is held (not held) now.
bool InputState::GetButtonDown(std::string_view name) const {
    const Axis* a = FindAxis(name);
    // The axis counts as a whole: pressing Gamepad A while Space is held gives no second down for
    // "Jump", and letting go of one of them gives no up.
    return a && !AxisHeld(*a, true) && AxisHeld(*a, false);
}

bool InputState::GetButtonUp(std::string_view name) const {
    const Axis* a = FindAxis(name);
    return a && AxisHeld(*a, true) && !AxisHeld(*a, false);
}

bool InputState::GetMouseButton(int button) const { return button >= 0 && button < 3 && keys_[size_t(button)].down; }

bool InputState::GetMouseButtonDown(int button) const {
    return button >= 0 && button < 3 && keys_[size_t(button)].pressed;
}

bool InputState::GetMouseButtonUp(int button) const {
    return button >= 0 && button < 3 && keys_[size_t(button)].released;
}

bool InputState::Reported(const Touch& t) const { return multiTouch_ || t.id == primaryTouch_; }

int InputState::touchCount() const {
    if (multiTouch_) return int(touches_.size());
    // With no primary finger the id is -1, for which FindTouch returns null, so the count is 0.
    return FindTouch(primaryTouch_) ? 1 : 0;
}

// The index counts reported touches only, in line with touchCount. The reference points into
// touches_, so it must not be kept across later events or BeginFrame.
const Touch& InputState::GetTouch(int index) const {
    if (index < 0) return kNoTouch;
    for (const Touch& t : touches_)
        if (Reported(t) && index-- == 0) return t;
    return kNoTouch;
}

const Touch* InputState::FindTouch(int id) const {
    // Also covers primaryTouch_ while it is -1.
    if (id < 0) return nullptr;
    for (const Touch& t : touches_)
        if (t.id == id) return &t;
    return nullptr;
}

}  // namespace kw
