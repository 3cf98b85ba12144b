/*
 * A left click and a direct call share one path, Press, which raises onClick only while the button
 * is interactable.
 */
#include "engine/ui/Button.h"

#include "engine/core/TypeBuilder.h"

namespace kw {

void Button::Reflect(TypeBuilder<Button>& t) { t.Field("onClick", &Button::onClick).Method("Press", &Button::Press); }

void Button::Press() {
    if (IsInteractable()) onClick.Invoke();
}

void Button::OnPointerClick(const PointerEvent& event) {
    if (event.button == PointerButton::Left) Press();
}

}  // namespace kw
