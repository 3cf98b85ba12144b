/*
 * Pointer callbacks feed two output methods, which raise the state event and the click event. The
 * output methods are also registered by name, so the same events can be raised without a pointer.
 */
#include "game/controls/UIVirtualButton.h"

#include "engine/core/TypeBuilder.h"

namespace kw {

void UIVirtualButton::Reflect(TypeBuilder<UIVirtualButton>& t) {
    t.Field("buttonStateOutputEvent", &UIVirtualButton::buttonStateOutputEvent)
        .Field("buttonClickOutputEvent", &UIVirtualButton::buttonClickOutputEvent)
        .Method("OutputButtonStateValue", &UIVirtualButton::OutputButtonStateValue)
        .Method("OutputButtonClickEvent", &UIVirtualButton::OutputButtonClickEvent);
}

void UIVirtualButton::OnPointerDown(const PointerEvent&) { OutputButtonStateValue(true); }
void UIVirtualButton::OnPointerUp(const PointerEvent&) { OutputButtonStateValue(false); }
void UIVirtualButton::OnPointerClick(const PointerEvent&) { OutputButtonClickEvent(); }
// Runs whether or not a press is held, so listeners can get false with no true before it.
void UIVirtualButton::OnDisable() { OutputButtonStateValue(false); }

void UIVirtualButton::OutputButtonStateValue(bool buttonState) { buttonStateOutputEvent.Invoke(buttonState); }
void UIVirtualButton::OutputButtonClickEvent() { buttonClickOutputEvent.Invoke(); }

}  // namespace kw
