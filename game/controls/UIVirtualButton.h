#pragma once
// Turns pointer presses on a screen element into a bool state event (true on down, false on up)
// and a click event. Disabling it outputs false, so hiding a button releases what it holds.
#include "engine/core/Reflect.h"

namespace kw {

class UIVirtualButton : public Behaviour {
public:
    KW_COMPONENT(UIVirtualButton, Behaviour)

    Event<bool> buttonStateOutputEvent;
    Event<> buttonClickOutputEvent;

    void OnPointerDown(const PointerEvent& event) override;
    void OnPointerUp(const PointerEvent& event) override;
    void OnPointerClick(const PointerEvent& event) override;
    void OnDisable() override;

    void OutputButtonStateValue(bool buttonState);
    void OutputButtonClickEvent();

    static void Reflect(TypeBuilder<UIVirtualButton>& t);
};

}  // namespace kw
