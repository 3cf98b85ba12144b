#pragma once
// What the player is doing right now: keys held and their edges this frame, named axes held at a
// raw value, and fingers on the screen. Platform events or a scripted timeline write it at the start
// of each frame; game code reads it. Key and axis names are kept exactly as written ("E", "Escape",
// "LeftShift", "Horizontal").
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

class InputState {
public:
    InputState();

    // Frame loop only: forgets last frame's edges (keys pressed or released, fingers that ended)
    // before this frame's events arrive.
    void BeginFrame();

    // ---- writing (platform events, timelines)
    void SetKey(std::string_view name, bool down);
    void SetAxis(std::string_view name, float value);
    // A finger goes down (Began), moves (Moved) or lifts (Ended) at a screen position.
    void SetTouch(int id, TouchPhase phase, vec2 position);
    void SetScreenSize(vec2 size) { screenSize_ = size; }

    // ---- reading (game code)
    bool GetKey(std::string_view name) const;      // held now
    bool GetKeyDown(std::string_view name) const;  // went down this frame
    bool GetKeyUp(std::string_view name) const;    // went up this frame
    float GetAxisRaw(std::string_view name) const;  // 0 for an axis never set
    bool AnyKey() const;
    const std::vector<Touch>& touches() const { return touches_; }
    const Touch* FindTouch(int id) const;
    vec2 screenSize() const { return screenSize_; }

private:
    struct Key {
        std::string name;
        bool down = false, pressed = false, released = false;
    };
    struct Axis {
        std::string name;
        float value = 0;
    };
    Key& KeyNamed(std::string_view name);
    const Key* FindKey(std::string_view name) const;

    // Few distinct names ever appear, so plain lists beat maps and never allocate once seen.
    std::vector<Key> keys_;
    std::vector<Axis> axes_;
    std::vector<Touch> touches_;
    vec2 screenSize_{1920, 1080};
};

}  // namespace kw
