#include "game/controls/UIButton.h"

#include "engine/core/TypeBuilder.h"
#include "engine/ui/Graphic.h"

namespace kw {

void UIButton::Reflect(TypeBuilder<UIButton>& t) { t.Field("text", &UIButton::text); }

Object* UIButton::FirstCaption() const {
    // Below the button only, depth first; a caption hidden at the moment still counts.
    for (Transform* child : transform().children())
        if (Text* label = child->object().GetComponentInChildren<Text>(true)) return &label->object();
    return nullptr;
}

void UIButton::DoStateTransition(SelectionState state, bool instant) {
    Button::DoStateTransition(state, instant);
    if (state != SelectionState::Normal && state != SelectionState::Disabled) return;
    if (!text) text = FirstCaption();
    if (Object* caption = text.Get()) caption->SetActive(state == SelectionState::Normal);
}

}  // namespace kw
