#include "game/presentation/ValueToText.h"

#include <cmath>
#include <cstdio>

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"

namespace kw {

void ValueToText::Reflect(TypeBuilder<ValueToText>& t) {
    t.Field("slider", &ValueToText::slider).Field("text", &ValueToText::text).Method("UpdateText", &ValueToText::UpdateText);
}

void ValueToText::Awake() { text = object().GetComponent<Text>(); }

void ValueToText::UpdateText() {
    Text* label = text.Get();
    if (!label) return ReportMissing(*this, "text", "the value is not shown");
    const Slider* shown = slider.Get();
    if (!shown) return ReportMissing(*this, "slider", "the value is not shown");
    // Printed from the truncated value itself, so numbers beyond any integer type print whole too;
    // adding 0 turns -0 (from -0.5, say) into 0.
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.0f", std::trunc(double(shown->value())) + 0.0);
    label->text = digits;
}

}  // namespace kw
