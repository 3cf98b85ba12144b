#include "engine/input/InputState.h"

#include <algorithm>

namespace kw {

InputState::InputState() {
    keys_.reserve(16);
    axes_.reserve(8);
    touches_.reserve(10);
}

void InputState::BeginFrame() {
    for (Key& k : keys_) k.pressed = k.released = false;
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = vec2(0, 0);
    }
}

InputState::Key& InputState::KeyNamed(std::string_view name) {
    for (Key& k : keys_)
        if (k.name == name) return k;
    keys_.push_back(Key{std::string(name)});
    return keys_.back();
}

const InputState::Key* InputState::FindKey(std::string_view name) const {
    for (const Key& k : keys_)
        if (k.name == name) return &k;
    return nullptr;
}

void InputState::SetKey(std::string_view name, bool down) {
    Key& k = KeyNamed(name);
    if (k.down == down) return;
    k.down = down;
    (down ? k.pressed : k.released) = true;
}

void InputState::SetAxis(std::string_view name, float value) {
    for (Axis& a : axes_)
        if (a.name == name) {
            a.value = value;
            return;
        }
    axes_.push_back(Axis{std::string(name), value});
}

void InputState::SetTouch(int id, TouchPhase phase, vec2 position) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.id == id; });
    if (it == touches_.end()) {
        // A finger that was never seen going down starts now, whatever the event says.
        touches_.push_back(Touch{id, phase == TouchPhase::Ended ? TouchPhase::Ended : TouchPhase::Began, position});
        return;
    }
    it->deltaPosition += position - it->position;
    it->position = position;
    // A finger that went down this frame and moves in the same frame still reads Began.
    if (!(phase == TouchPhase::Moved && it->phase == TouchPhase::Began)) it->phase = phase;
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

float InputState::GetAxisRaw(std::string_view name) const {
    for (const Axis& a : axes_)
        if (a.name == name) return a.value;
    return 0;
}

bool InputState::AnyKey() const {
    return std::any_of(keys_.begin(), keys_.end(), [](const Key& k) { return k.down; });
}

const Touch* InputState::FindTouch(int id) const {
    for (const Touch& t : touches_)
        if (t.id == id) return &t;
    return nullptr;
}

}  // namespace kw
