/*
 * Reduces pointer, selection and interactable changes to one state and tints the target graphic to
 * match. The handlers update counts and flags, then EvaluateAndTransition derives the state from
 * them and calls DoStateTransition if it differs from the one shown. Selecting goes through the
 * world's event system, or straight to OnSelect when there is none.
 */
#include "engine/ui/Selectable.h"

#include <cmath>

#include "engine/core/TypeBuilder.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace kw {

Color ColorBlock::For(SelectionState state) const {
    Color c = normalColor;
    switch (state) {
        case SelectionState::Normal: c = normalColor; break;
        case SelectionState::Highlighted: c = highlightedColor; break;
        case SelectionState::Pressed: c = pressedColor; break;
        case SelectionState::Selected: c = selectedColor; break;
        case SelectionState::Disabled: c = disabledColor; break;
    }
    // A non-finite multiplier counts as 1, so it cannot spread into the channels. Alpha is scaled
    // too: 0.5 with a multiplier of 2 becomes opaque.
    float m = std::isfinite(colorMultiplier) ? colorMultiplier : 1.0f;
    return Color{Clamp01(c.r * m), Clamp01(c.g * m), Clamp01(c.b * m), Clamp01(c.a * m)};
}

void Selectable::Reflect(TypeBuilder<Selectable>& t) {
    t.Property("interactable", &Selectable::interactable, &Selectable::SetInteractable)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("transition", &Selectable::transition)
        .Field("colors", &Selectable::colors);
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() { EvaluateAndTransition(true, true); }

void Selectable::OnDisable() {
    // An exit or release arriving after this finds a count of 0 and leaves it there.
    hovered_ = pressed_ = 0;
    if (EventSystem* es = EventSystem::Of(world()); es && es->currentSelected() == &object()) es->SetSelected(nullptr);
    // Without an event system Select sets this flag directly, so it has to be cleared here as
    // well.
    selected_ = false;
    state_ = SelectionState::Normal;
    shown_ = false;
    DoStateTransition(SelectionState::Normal, true);
}

void Selectable::SetInteractable(bool on) {
    if (interactable_ == on) return;
    interactable_ = on;
    if (!on)
        if (EventSystem* es = EventSystem::Of(world()); es && es->currentSelected() == &object())
            es->SetSelected(nullptr);
    // A disabled element just stores the switch; OnEnable shows the resulting state.
    if (isActiveAndEnabled()) EvaluateAndTransition(false);
}

bool Selectable::IsInteractable() const { return interactable_ && isActiveAndEnabled(); }

SelectionState Selectable::ComputeState() const {
    if (!interactable_) return SelectionState::Disabled;
    if (pressed_ > 0) return SelectionState::Pressed;
    if (hovered_ > 0) return SelectionState::Highlighted;
    if (selected_) return SelectionState::Selected;
    return SelectionState::Normal;
}

Color Selectable::currentTint() const {
    return transition == SelectableTransition::ColorTint ? colors.For(state_) : Color{};
}

void Selectable::EvaluateAndTransition(bool instant, bool force) {
    SelectionState s = ComputeState();
    // OnDisable clears shown_, so the next evaluation shows even Normal, which state_ already
    // holds.
    if (!force && shown_ && s == state_) return;
    state_ = s;
    shown_ = true;
    DoStateTransition(s, instant);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
    if (transition != SelectableTransition::ColorTint) return;
    if (Graphic* g = targetGraphic.Get()) g->CrossFadeTint(colors.For(state), instant ? 0.0f : colors.fadeDuration);
}

void Selectable::Select() {
    if (!IsInteractable()) return;
    if (EventSystem* es = EventSystem::Of(world()))
        es->SetSelected(&object());
    else
        OnSelect();
}

void Selectable::OnSelect() {
    selected_ = true;
    if (isActiveAndEnabled()) EvaluateAndTransition(false);
}

void Selectable::OnDeselect() {
    selected_ = false;
    if (isActiveAndEnabled()) EvaluateAndTransition(false);
}

void Selectable::OnPointerDown(const PointerEvent& event) {
    if (event.button != PointerButton::Left || !IsInteractable()) return;
    // Counted before Select, so a state evaluated during selection is already Pressed.
    ++pressed_;
    Select();
    EvaluateAndTransition(false);
}

void Selectable::OnPointerUp(const PointerEvent& event) {
    if (event.button != PointerButton::Left) return;
    // A press refused while not interactable was not counted, yet its release still comes here.
    if (pressed_ > 0) --pressed_;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerEnter(const PointerEvent&) {
    // Counted even while not interactable, so switching the element on under a resting pointer
    // shows Highlighted at once.
    ++hovered_;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerExit(const PointerEvent&) {
    if (hovered_ > 0) --hovered_;
    EvaluateAndTransition(false);
}

}  // namespace kw
