#pragma once
// The common part of interactive elements (buttons, sliders): the interactable switch, the visual
// state, and a colour tint per state on a target graphic.
//
// State, first match wins: not interactable -> Disabled; held by a pointer -> Pressed; under a
// pointer -> Highlighted; the event system's selected element -> Selected; else Normal. Several
// fingers count separately: the element stays pressed until the last one lets go.
//
// A derived element changes what a state looks like by overriding DoStateTransition (calling the
// base first keeps the tint).
#include "engine/core/Reflect.h"
#include "engine/ui/PointerEvent.h"

namespace kw {

class Graphic;

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };
KW_ENUM_NAMES(SelectionState, "Normal", "Highlighted", "Pressed", "Selected", "Disabled")

enum class SelectableTransition { None, ColorTint };
KW_ENUM_NAMES(SelectableTransition, "None", "ColorTint")

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.784f, 0.784f, 0.784f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};
    float colorMultiplier = 1;  // scales every tint (clamped to 0..1 per channel)
    float fadeDuration = 0.1f;  // seconds of real time from one tint to the next
    template <class V>
    void Fields(V& v) {
        v("normalColor", normalColor);
        v("highlightedColor", highlightedColor);
        v("pressedColor", pressedColor);
        v("selectedColor", selectedColor);
        v("disabledColor", disabledColor);
        v("colorMultiplier", colorMultiplier);
        v("fadeDuration", fadeDuration);
    }
    Color For(SelectionState state) const;
};

class Selectable : public Behaviour {
public:
    KW_COMPONENT(Selectable, Behaviour)
    static void Reflect(TypeBuilder<Selectable>& t);

    Ref<Graphic> targetGraphic;  // the Graphic on the same object when left empty
    SelectableTransition transition = SelectableTransition::ColorTint;
    ColorBlock colors;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool on);
    // Interactable, enabled and on an active object.
    bool IsInteractable() const;

    SelectionState currentSelectionState() const { return state_; }
    // The tint the current state shows (the end of any fade running on the target graphic).
    Color currentTint() const;
    bool isPointerInside() const { return hovered_ > 0; }
    bool isPointerDown() const { return pressed_ > 0; }
    bool isSelected() const { return selected_; }

    // Makes this the event system's selected element.
    void Select();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnPointerDown(const PointerEvent& event) override;
    void OnPointerUp(const PointerEvent& event) override;
    void OnPointerEnter(const PointerEvent& event) override;
    void OnPointerExit(const PointerEvent& event) override;

    // ---- event system
    void OnSelect();
    void OnDeselect();

protected:
    // Shows a state; the base applies the state's tint (at once when instant, else over the fade
    // duration).
    virtual void DoStateTransition(SelectionState state, bool instant);
    // Recomputes the state and shows it if it changed (or always, when forced).
    void EvaluateAndTransition(bool instant, bool force = false);
    SelectionState ComputeState() const;

private:
    bool interactable_ = true;
    int hovered_ = 0, pressed_ = 0;  // pointers over it and holding it
    bool selected_ = false;
    bool shown_ = false;  // a state has been shown since the last enable
    SelectionState state_ = SelectionState::Normal;
};

}  // namespace kw
