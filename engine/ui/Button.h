#pragma once
// A clickable element: a click (press and release over it with the left button or a finger) while
// it is interactable raises onClick, whose listeners a scene wires or code adds and removes at run
// time (onClick.AddListener returns the id RemoveListener takes).
#include "engine/ui/Selectable.h"

namespace kw {

class Button : public Selectable {
public:
    KW_COMPONENT(Button, Selectable)
    static void Reflect(TypeBuilder<Button>& t);

    Event<> onClick;

    // Raises onClick as a click would, if the button is interactable.
    void Press();

    void OnPointerClick(const PointerEvent& event) override;
};

}  // namespace kw
