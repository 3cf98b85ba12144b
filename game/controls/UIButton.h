#pragma once
// A standard button whose caption is shown only in the normal state: after the button's own
// transition, the normal state activates the caption object and the disabled state deactivates it;
// highlighted, pressed and selected leave it as it is. The caption, when unset, is the object of
// the first text label among the button's children, looked up when first needed.
#include "engine/ui/Button.h"

namespace kw {

class UIButton : public Button {
public:
    KW_COMPONENT(UIButton, Button)

    Ref<Object> text;  // the caption object

    static void Reflect(TypeBuilder<UIButton>& t);

protected:
    void DoStateTransition(SelectionState state, bool instant) override;

private:
    Object* FirstCaption() const;
};

}  // namespace kw
