#pragma once
// Keyboard and gamepad navigation of the screen's buttons and sliders. A world service: create one
// after the event system and call Update in frame step 1, right after the event system has routed
// this frame's pointers (so it sees the layout and the selection a finger would see).
//
// Which elements it reaches: the Selectables a finger could press now. An element counts when it is
// interactable and active, it lies on a screen-space canvas with a rectangle of at least a pixel
// each way whose centre is on the screen, and the UI hit test at that centre finds the element
// itself or one of its children (so panels slid off screen, scaled to nothing or covered by another
// panel are skipped). Hierarchy order breaks ties and is the order of Tab.
//
// Keys, each acting on its press (moving also repeats while held, on the real clock):
// - move: the "Horizontal" and "Vertical" axes past half way (arrows, WASD, the d-pad, the left
//   stick) select the nearest reachable element in that direction; on a slider, moving along its
//   direction changes the value by one step instead (1 with whole numbers, else a tenth);
// - Tab selects the next reachable element in hierarchy order, Shift+Tab the previous, wrapping;
// - submit (Return, KeypadEnter, Space, Gamepad A) presses the selected button (its onClick);
// - back (Gamepad B, Backspace) presses nothing itself: backPressed() tells the game, which
//   decides what going back means on the screen it shows.
//
// The focus. The selected element shows its Selected state and a frame around it (four bars of
// focusColor, a child of the element, so it follows the element's slides and scaling; the bars
// take no pointers). The focus shows from the first navigation key on (that first key only
// reveals it, on the current selection when that is reachable, else on the first reachable
// element) and hides when a finger or a mouse button goes down. While it shows, a selection that
// stops being reachable (its panel closed, its page slid away) moves to the first reachable
// element of what is on screen now. ShowFocus reveals it without a key (a menu opened by a key).
//
// When the keys belong to play. A game's play controls claim the keys while the player is
// playing (ClaimKeys), so Space jumps and the arrows walk; while any claim stands, the keys do
// nothing here, backPressed() stays false and the focus is hidden. A claim ends with its owner.
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace kw {

class Behaviour;
class EventSystem;
class InputState;
class Object;
class Selectable;
class World;

class Navigation {
public:
    static constexpr float kRepeatDelay = 0.4f;      // real seconds a held direction waits before repeating
    static constexpr float kRepeatInterval = 0.12f;  // real seconds between repeats
    static constexpr float kAxisThreshold = 0.5f;    // axis value that counts as a direction

    // Attaches itself to the world as its navigation.
    Navigation(World& world, EventSystem& events, InputState& input);
    ~Navigation();
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    static Navigation* Of(const World& world);

    std::vector<std::string> submitKeys{"Return", "KeypadEnter", "Space", "Gamepad A"};
    std::vector<std::string> backKeys{"Gamepad B", "Backspace"};
    Color focusColor{1.0f, 0.78f, 0.12f, 1};
    float focusThickness = 8;  // canvas units of each bar
    float focusMargin = 8;     // canvas units between the element's edge and the frame

    // Frame step 1, after the event system: this frame's navigation keys.
    void Update();

    // The play controls take (true) or give back (false) the keys.
    void ClaimKeys(Behaviour& owner, bool claim);
    bool keysClaimed() const;

    // A back key went down this frame while no claim stood.
    bool backPressed() const { return backPressed_; }
    bool focusShown() const { return focusShown_; }
    void ShowFocus() { focusShown_ = true; }
    // The frame around the focused element, while it shows; else nullptr.
    Object* focusFrame() const;

    // The element focused now, when the focus shows and it is reachable; else nullptr.
    Selectable* focused() const;
    // Whether keys reach the element now (see the top of this file).
    bool Reachable(const Selectable& element) const;

private:
    enum class Step { None, Left, Right, Up, Down };

    bool AnyDown(const std::vector<std::string>& keys) const;
    Step ReadStep();
    void CollectReachable();
    Selectable* Selected() const;
    void Select(Selectable* element);
    Selectable* Toward(const Selectable& from, vec2 direction) const;
    Selectable* Neighbour(const Selectable* from, int offset) const;
    bool Slide(Selectable& element, Step step) const;
    void Submit(Selectable& element) const;
    void PlaceFrame(Selectable* element);
    Object& MakeFrame(Object& parent);

    World& world_;
    EventSystem& events_;
    InputState& input_;
    std::vector<Ref<Behaviour>> claims_;
    std::vector<Selectable*> reachable_;  // scratch, filled on demand
    std::vector<Selectable*> all_;        // scratch
    Ref<Object> frame_;
    Step held_ = Step::None;
    float heldFor_ = 0, nextRepeat_ = 0;
    bool focusShown_ = false;
    bool backPressed_ = false;
};

}  // namespace kw
