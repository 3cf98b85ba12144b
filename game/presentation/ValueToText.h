#pragma once
// Shows a slider's value on the text label of its own object, as a whole number truncated toward
// zero. UpdateText is wired to the slider's value-changed event in the scene.
#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"

namespace kw {

class ValueToText : public Behaviour {
public:
    KW_COMPONENT(ValueToText, Behaviour)

    Ref<Slider> slider;  // the slider shown
    Ref<Text> text;      // the label on this object, taken at creation

    void Awake() override;
    void UpdateText();

    static void Reflect(TypeBuilder<ValueToText>& t);
};

}  // namespace kw
