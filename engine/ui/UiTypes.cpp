/*
 * Hands the Registry one Of call per UI component; a new component needs its own line here to be
 * registered with the rest.
 */
#include "engine/ui/UiTypes.h"

#include "engine/ui/Button.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"

namespace kw {

void RegisterUiTypes() {
    Registry& r = Registry::Get();
    r.Of<RectTransform>();
    r.Of<Canvas>();
    r.Of<Camera>();
    r.Of<Graphic>();
    r.Of<Image>();
    r.Of<Text>();
    r.Of<Selectable>();
    r.Of<Button>();
    r.Of<Slider>();
}

}  // namespace kw
